#include "engine/files/pending_files.h"

#include <atomic>
#include <cstring>
#include <unistd.h>

namespace sorrelby::pendingFiles {

namespace {

enum : int { freeSlot = 0, busySlot = 1, notedSlot = 2 };

struct Slot {
    std::atomic<int> state { freeSlot };
    char path[pathSize];
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots' states");

Slot slots[slotCount];

} // namespace

int add(const char* path) noexcept
{
    const std::size_t length = std::strlen(path);
    if (length >= pathSize)
        return -1;
    for (int i = 0; i < slotCount; ++i) {
        int expected = freeSlot;
        if (!slots[i].state.compare_exchange_strong(expected, busySlot))
            continue;
        std::memcpy(slots[i].path, path, length + 1);
        slots[i].state.store(notedSlot);
        return i;
    }
    return -1;
}

void remove(int slot) noexcept
{
    if (slot >= 0 && slot < slotCount)
        slots[slot].state.store(freeSlot);
}

void removeAll() noexcept
{
    for (auto& s : slots)
        if (s.state.load() == notedSlot)
            ::unlink(s.path);
}

} // namespace sorrelby::pendingFiles
