// Paths in storage fixed beforehand, that a signal handler removes with async-signal-safe calls only.
#pragma once

#include <atomic>
#include <cstring>
#include <unistd.h>

namespace sorrelby {

/// Room for one path of a removal list, its terminating zero included.
inline constexpr int removalPathSize = 4096;

/// Files and folders that must not outlive a hard stop, noted where a signal handler can reach them:
/// it may only use async-signal-safe calls, so every path is copied beforehand into storage of its
/// own. Slots are taken and given back from any thread; a handler sees a slot only once its path is
/// complete, and removes the files (unlink) and folders (rmdir) in slot order, so a folder noted
/// after its files is empty by the time its turn comes.
template <int Count> class RemovalList {
public:
    /// Notes a path in the first free slot and returns it; -1 when the path is too long or every
    /// slot is taken (the path is then left out of removeAll).
    int add(const char* path, bool folder = false) noexcept
    {
        const std::size_t length = std::strlen(path);
        if (length >= static_cast<std::size_t>(removalPathSize))
            return -1;
        for (int i = 0; i < Count; ++i) {
            int expected = freeSlot;
            if (!m_slots[i].state.compare_exchange_strong(expected, busySlot))
                continue;
            std::memcpy(m_slots[i].path, path, length + 1);
            m_slots[i].folder = folder;
            m_slots[i].state.store(notedSlot);
            return i;
        }
        return -1;
    }

    /// Forgets the path of a slot from add(); -1 is ignored.
    void remove(int slot) noexcept
    {
        if (slot >= 0 && slot < Count)
            m_slots[slot].state.store(freeSlot);
    }

    /// Forgets every path.
    void clear() noexcept
    {
        for (auto& slot : m_slots)
            slot.state.store(freeSlot);
    }

    /// Removes every path noted, in slot order. Async-signal-safe: unlink and rmdir only.
    void removeAll() const noexcept
    {
        for (const auto& slot : m_slots)
            if (slot.state.load() == notedSlot) {
                if (slot.folder)
                    ::rmdir(slot.path);
                else
                    ::unlink(slot.path);
            }
    }

private:
    enum : int { freeSlot = 0, busySlot = 1, notedSlot = 2 };
    static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots' states");

    struct Slot {
        std::atomic<int> state { freeSlot };
        bool folder = false;
        char path[removalPathSize];
    };
    Slot m_slots[Count];
};

} // namespace sorrelby
