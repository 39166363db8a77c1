#pragma once

#include "engine/output_file.h"
#include "engine/station_reader.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace sorrelby {

/// The numbers of one day line, and the line number where they begin (for messages).
struct dayNumbers {
    static constexpr int maxWholes = 4;
    static constexpr int maxReals = 8;
    int wholes[maxWholes] = {};
    double reals[maxReals] = {};
    std::int64_t line = 0;
};

class dayLineReader;

/// A run's helper thread, so that a field's work shares the machine's cores: it reads the day
/// lines of the files a step reads ahead of the file the step writes, a block of lines at a
/// time, and releases the files that the field's new files replace or remove. One thread serves
/// every field in turn; it lives as long as the run.
class runHelper final : public descriptorCloser {
public:
    runHelper();
    ~runHelper();
    runHelper(const runHelper&) = delete;
    runHelper& operator=(const runHelper&) = delete;

    /// Whether a helper pays on this machine (more than one core).
    static bool pays();

    /// Closes fd on the helper's thread (at once here when many are waiting already).
    void closeLater(int fd) override;

private:
    friend class dayLineReader;

    /// Lines read in turn. Only the last can end the reading: by a line that threw, an end test
    /// that threw, or the end of the file after it.
    struct block {
        std::unique_ptr<dayNumbers[]> lines;
        std::size_t count = 0;
        bool last = false;
        std::exception_ptr lineError; ///< what the last line's read threw
        std::exception_ptr endError;  ///< what the end test after the last line threw
        bool ended = false;           ///< only blank lines follow the last line
    };

    void work();
    void updatePending() { m_pending.store(m_queue.size() + m_closes.size(), std::memory_order_relaxed); }
    block spareBlock();

    std::mutex m_mutex;
    std::condition_variable m_workReady;  ///< the helper waits here for files to read
    std::condition_variable m_blockReady; ///< readers wait here for blocks
    std::deque<dayLineReader*> m_queue;   ///< files with an empty block to fill
    std::vector<int> m_closes;            ///< descriptors to close
    std::atomic<std::size_t> m_pending {0}; ///< files and descriptors waiting, for spinning without the mutex
    std::vector<block> m_spare;           ///< blocks kept from earlier files
    bool m_sleeping = false;
    bool m_quit = false;
    std::thread m_thread;
};

/// The day lines of one station file, read in turn: each line's numbers (readNumberLine), then
/// whether only blank lines follow it (seekEof). With a helper, they are read ahead on its
/// thread; the caller sees exactly what the reads in turn give, each exception included, thrown
/// where the reads would throw it. Memory stays at a few blocks of lines.
class dayLineReader {
public:
    /// helper may be null: the lines are then read as they are asked for. With whenIdle, the
    /// helper reads this file only while no other file needs it, and the caller reads what is
    /// not ready yet itself: the helper's spare time goes to the caller's own share.
    dayLineReader(stationReader& reader, int wholeCount, int realCount, runHelper* helper,
                  bool whenIdle = false);
    ~dayLineReader();
    dayLineReader(const dayLineReader&) = delete;
    dayLineReader& operator=(const dayLineReader&) = delete;

    /// The next line's numbers; throws what readNumberLine throws for it.
    const dayNumbers& next();
    /// After next(): true when only blank lines follow that line; throws what seekEof throws.
    bool endsAfter();

private:
    friend class runHelper;
    using block = runHelper::block;

    bool fill(block& lines, std::size_t count);
    void fillBlock(std::unique_lock<std::mutex>& lock);
    void queue();
    void detach();

    stationReader& m_reader;
    int m_wholeCount;
    int m_realCount;
    runHelper* m_helper;
    bool m_whenIdle;
    block m_inline;             ///< the line in hand when reading in turn
    block m_current;            ///< the block in hand when reading ahead
    std::size_t m_next = 0;     ///< its next line
    const block* m_given = nullptr; ///< the block of the line last given
    bool m_givenLast = false;   ///< that line was its block's last, and the block ends the reading

    // Shared with the helper, under its mutex.
    std::deque<block> m_full;
    std::atomic<std::size_t> m_fullCount {0}; ///< for spinning without the mutex
    std::vector<block> m_empty;
    std::size_t m_fillLines;
    bool m_queued = false;
    bool m_filling = false;
    bool m_finished = false;
    bool m_waiting = false;
};

} // namespace sorrelby
