#include "engine/day_lines.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace sorrelby {

namespace {
// Blocks per file, and lines per block: the first block is short so that the field's writing
// starts soon. The helper is woken only when half a file's blocks are empty, and then fills all
// it can, so the threads seldom need to wake each other.
constexpr std::size_t blocksPerFile = 16;
constexpr std::size_t sparesKept = 64;
constexpr std::size_t firstBlockLines = 32;
constexpr std::size_t blockLines = 128;
// Replaced files not yet released keep their disk space; past this many, they go at once.
constexpr std::size_t maxPendingCloses = 16;

// Waking a sleeping thread takes long next to a block's work, so a thread about to wait first
// spins a little while: the reader for about a block, the helper for about the gap between
// two fields.
constexpr auto readerSpin = std::chrono::microseconds(50);
constexpr auto helperSpin = std::chrono::microseconds(300);

template <typename Ready>
void spinUntil(Ready ready, std::chrono::microseconds limit)
{
    auto until = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        for (int i = 0; i < 64; ++i) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        if (std::chrono::steady_clock::now() > until)
            return;
    }
}
} // namespace

bool runHelper::pays() { return std::thread::hardware_concurrency() > 1; }

runHelper::runHelper()
{
    // The helper takes no signals: they go to the program's own threads, which expect them
    // (a Ctrl-C that stops a run after the field in progress, say). It inherits the mask.
    struct signalsBlocked {
        sigset_t previous;
        signalsBlocked()
        {
            sigset_t all;
            sigfillset(&all);
            pthread_sigmask(SIG_SETMASK, &all, &previous);
        }
        ~signalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
    } blocked;
    m_thread = std::thread([this] { work(); });
}

runHelper::~runHelper()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_workReady.notify_all();
    m_thread.join();
    for (int fd : m_closes)
        ::close(fd);
}

void runHelper::closeLater(int fd)
{
    std::unique_lock lock(m_mutex);
    if (m_closes.size() >= maxPendingCloses) {
        lock.unlock();
        ::close(fd);
        return;
    }
    m_closes.push_back(fd);
    updatePending();
    if (m_sleeping)
        m_workReady.notify_one();
}

runHelper::block runHelper::spareBlock()
{
    if (m_spare.empty()) {
        block lines;
        lines.lines = std::make_unique<dayNumbers[]>(blockLines);
        return lines;
    }
    block lines = std::move(m_spare.back());
    m_spare.pop_back();
    return lines;
}

void runHelper::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_quit && m_queue.empty() && m_closes.empty()) {
            lock.unlock();
            spinUntil([this] { return m_pending.load(std::memory_order_relaxed) > 0; }, helperSpin);
            lock.lock();
            m_sleeping = true;
            m_workReady.wait(lock, [this] { return m_quit || !m_queue.empty() || !m_closes.empty(); });
            m_sleeping = false;
        }
        if (m_quit)
            return;
        // First the files the field waits for, then the releases, then the files read only when
        // the helper has nothing else to do.
        auto pick = std::find_if(m_queue.begin(), m_queue.end(), [](dayLineReader* f) { return !f->m_whenIdle; });
        if (pick == m_queue.end() && !m_closes.empty()) {
            int fd = m_closes.back();
            m_closes.pop_back();
            updatePending();
            lock.unlock();
            ::close(fd);
            lock.lock();
            continue;
        }
        if (pick == m_queue.end())
            pick = m_queue.begin();
        // A queued file has an empty block and more lines to read.
        dayLineReader* file = *pick;
        m_queue.erase(pick);
        updatePending();
        file->m_queued = false;
        file->fillBlock(lock);
        if (file->m_waiting)
            m_blockReady.notify_all();
    }
}

void dayLineReader::fillBlock(std::unique_lock<std::mutex>& lock)
{
    block lines = std::move(m_empty.back());
    m_empty.pop_back();
    std::size_t count = m_fillLines;
    m_fillLines = blockLines;
    m_filling = true;
    lock.unlock();
    bool last = fill(lines, count);
    lock.lock();
    m_filling = false;
    m_full.push_back(std::move(lines));
    m_fullCount.store(m_full.size(), std::memory_order_release);
    m_finished = last;
    if (!last && !m_empty.empty() && !m_queued)
        queue(); // after the other files: each gets a block in turn
}

dayLineReader::dayLineReader(stationReader& reader, int wholeCount, int realCount, runHelper* helper,
                             bool whenIdle)
    : m_reader(reader)
    , m_wholeCount(wholeCount)
    , m_realCount(realCount)
    , m_helper(helper)
    , m_whenIdle(whenIdle)
    , m_fillLines(firstBlockLines)
{
    m_inline.lines = std::make_unique<dayNumbers[]>(1);
    if (!m_helper)
        return;
    std::lock_guard lock(m_helper->m_mutex);
    for (std::size_t i = 0; i < blocksPerFile; ++i)
        m_empty.push_back(m_helper->spareBlock());
    queue();
}

void dayLineReader::queue()
{
    m_helper->m_queue.push_back(this);
    m_helper->updatePending();
    m_queued = true;
    if (m_helper->m_sleeping)
        m_helper->m_workReady.notify_one();
}

dayLineReader::~dayLineReader() { detach(); }

void dayLineReader::detach()
{
    if (!m_helper)
        return;
    std::unique_lock lock(m_helper->m_mutex);
    // A block being filled queues its file again when done, so leave the queue after the wait.
    m_waiting = true;
    m_helper->m_blockReady.wait(lock, [this] { return !m_filling; });
    m_waiting = false;
    if (m_queued) {
        std::erase(m_helper->m_queue, this);
        m_helper->updatePending();
        m_queued = false;
    }
    auto keep = [this](block& lines) {
        if (m_helper->m_spare.size() < sparesKept && lines.lines)
            m_helper->m_spare.push_back(std::move(lines));
    };
    for (auto& lines : m_empty)
        keep(lines);
    for (auto& lines : m_full)
        keep(lines);
    keep(m_current);
    m_empty.clear();
    m_full.clear();
    m_fullCount.store(0, std::memory_order_relaxed);
    m_current = block();
    m_next = 0;
    m_helper = nullptr;
}

bool dayLineReader::fill(block& lines, std::size_t count)
{
    // The reads in the order the caller makes them, until one throws or the file ends. On the
    // helper's thread too: nothing here allocates.
    lines.count = 0;
    lines.last = false;
    lines.lineError = nullptr;
    lines.endError = nullptr;
    lines.ended = false;
    while (lines.count < count && !lines.last) {
        dayNumbers& numbers = lines.lines[lines.count++];
        numbers.line = m_reader.line();
        try {
            m_reader.readNumberLine(numbers.wholes, m_wholeCount, numbers.reals, m_realCount);
        } catch (...) {
            lines.lineError = std::current_exception();
            lines.last = true;
            break;
        }
        try {
            lines.ended = m_reader.seekEof();
            lines.last = lines.ended;
        } catch (...) {
            lines.endError = std::current_exception();
            lines.last = true;
        }
    }
    return lines.last;
}

const dayNumbers& dayLineReader::next()
{
    if (m_helper && m_givenLast)
        detach(); // asked past the last line read ahead: the reads go on in turn from there
    std::size_t index;
    if (!m_helper) {
        fill(m_inline, 1);
        m_given = &m_inline;
        index = 0;
    } else {
        if (m_next == m_current.count) {
            std::unique_lock lock(m_helper->m_mutex);
            if (m_current.lines) {
                m_empty.push_back(std::move(m_current));
                m_current = block();
                if (!m_queued && !m_filling && !m_finished && (m_whenIdle || m_empty.size() >= blocksPerFile / 2))
                    queue();
            }
            while (m_full.empty()) {
                if (!m_filling && !m_finished && !m_empty.empty()) {
                    // The helper has not begun this file's next block: read it here rather than wait.
                    if (m_queued) {
                        std::erase(m_helper->m_queue, this);
                        m_helper->updatePending();
                        m_queued = false;
                    }
                    fillBlock(lock);
                    continue;
                }
                // The helper is reading it.
                lock.unlock();
                spinUntil([this] { return m_fullCount.load(std::memory_order_relaxed) > 0; }, readerSpin);
                lock.lock();
                m_waiting = true;
                m_helper->m_blockReady.wait(lock, [this] { return !m_full.empty() || !m_filling; });
                m_waiting = false;
            }
            m_current = std::move(m_full.front());
            m_full.pop_front();
            m_fullCount.store(m_full.size(), std::memory_order_relaxed);
            m_next = 0;
        }
        m_given = &m_current;
        index = m_next++;
    }
    m_givenLast = m_given->last && index + 1 == m_given->count;
    if (m_givenLast && m_given->lineError)
        std::rethrow_exception(m_given->lineError);
    return m_given->lines[index];
}

bool dayLineReader::endsAfter()
{
    if (!m_givenLast)
        return false;
    if (m_given->endError)
        std::rethrow_exception(m_given->endError);
    return m_given->ended;
}

} // namespace sorrelby
