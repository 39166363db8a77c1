// Reading day lines ahead on a helper thread, and closing replaced files on a thread of its own.
#pragma once

#include "engine/files/output_file.h"
#include "engine/stations/station_reader.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace sorrelby {

/// The numbers of one day line, and the line number where they begin (for messages).
struct DayNumbers {
    static constexpr int maxWholes = 4;
    static constexpr int maxReals = 8;
    int wholes[maxWholes] = {};
    double reals[maxReals] = {};
    std::int64_t line = 0;
};

/// Day lines read in turn. Only the last can end the reading: by a line that threw, an end test
/// that threw, or the end of the file after it.
struct DayBlock {
    std::unique_ptr<DayNumbers[]> lines;
    std::size_t count = 0;
    bool last = false;
    std::exception_ptr lineError; ///< what the last line's read threw
    std::exception_ptr endError; ///< what the end test after the last line threw
    bool ended = false; ///< only blank lines follow the last line
};

/// Where a file's day lines come from: reads up to count lines into a block, on whichever thread
/// asks; true when the block ends the reading.
class DayLineSource {
public:
    virtual bool fill(DayBlock& block, std::size_t count) = 0;

protected:
    ~DayLineSource() = default;
};

/// Closes the descriptors of replaced files on a thread of its own: closing the last reference to
/// a replaced file frees its blocks, which can take longer than writing the new one.
class FileCloser final : public DescriptorCloser {
public:
    FileCloser();
    /// Closes what is left, then ends the thread.
    ~FileCloser();
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

    /// Closes fd on the closer's thread (at once here when many are waiting already).
    void closeLater(int fd) override;

private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::vector<int> m_fds;
    bool m_quit = false;
    std::thread m_thread;
};

/// A run's helper thread, so that a field's work shares the machine's cores: it reads the day
/// lines of the files a step reads ahead of the file the step writes, a block at a time, and its
/// closer releases the files that the field's new files replace or remove. One helper serves every
/// field in turn; it lives as long as the run.
///
/// The protocol. Every stream's state below lives here, under m_mutex, and nowhere else:
///  - A stream holds full blocks (in file order), empty blocks, and is idle, queued or filling.
///  - It is in m_queue exactly when queued; a queued stream has an empty block and is not finished.
///  - One thread at a time fills a stream's block: the one that set it filling, the helper or the
///    stream's reader. It fills outside the mutex, into a block it took from the empty ones, and
///    nothing else reads the stream's source meanwhile.
///  - finished: the last block filled ends the reading; nothing more is filled.
///  - Its reader only calls take() (the next full block, filled here when the helper has not begun
///    it), giveBack() (a block it is done with) and close(); it holds one block at a time.
///  - The helper fills the files the field waits for first, then those read only when it is idle.
class RunHelper final : public DescriptorCloser {
public:
    /// A file read ahead; its state is the helper's, its handle the reader's.
    struct Stream;

    RunHelper();
    ~RunHelper();
    RunHelper(const RunHelper&) = delete;
    RunHelper& operator=(const RunHelper&) = delete;

    /// Whether a helper pays on this machine (more than one core).
    static bool pays();

    /// Closes fd on the closer's thread.
    void closeLater(int fd) override { m_closer.closeLater(fd); }

    /// Starts reading source ahead. With whenIdle, the helper reads it only while no other file
    /// needs it, and its reader reads what is not ready yet itself.
    Stream* open(DayLineSource& source, bool whenIdle);
    /// The stream's next block, in order: waits while the helper fills it, else fills it here.
    DayBlock take(Stream* stream);
    /// A block taken whose lines the reader is done with.
    void giveBack(Stream* stream, DayBlock block);
    /// Ends the stream, after any block being filled; its blocks are kept for other files.
    void close(Stream* stream);

private:
    void work();
    void fillOne(Stream& stream, std::unique_lock<std::mutex>& lock);
    void enqueue(Stream& stream);
    void dequeue(Stream& stream);
    DayBlock spareBlock();

    std::mutex m_mutex;
    std::condition_variable m_workReady; ///< the helper waits here for a queued stream
    std::condition_variable m_blockReady; ///< readers wait here for a block being filled
    std::deque<Stream*> m_queue; ///< streams with an empty block to fill
    std::vector<std::unique_ptr<Stream>> m_streams;
    std::vector<DayBlock> m_spare; ///< blocks kept from earlier files
    bool m_quit = false;
    FileCloser m_closer;
    std::thread m_thread;
};

/// The day lines of one station file, read in turn: each line's numbers (readNumberLine), then
/// whether only blank lines follow it (seekEof). With a helper, they are read ahead on its
/// thread; the caller sees exactly what the reads in turn give, each exception included, thrown
/// where the reads would throw it. Memory stays at a few blocks of lines.
class DayLineReader final : private DayLineSource {
public:
    /// helper may be null: the lines are then read as they are asked for. With whenIdle, the
    /// helper reads this file only while no other file needs it, and the caller reads what is
    /// not ready yet itself: the helper's spare time goes to the caller's own share.
    DayLineReader(
        StationReader& reader, int wholeCount, int realCount, RunHelper* helper, bool whenIdle = false);
    ~DayLineReader();
    DayLineReader(const DayLineReader&) = delete;
    DayLineReader& operator=(const DayLineReader&) = delete;

    /// The next line's numbers; throws what readNumberLine throws for it.
    const DayNumbers& next();
    /// After next(): true when only blank lines follow that line; throws what seekEof throws.
    bool endsAfter();

private:
    bool fill(DayBlock& lines, std::size_t count) override;
    void detach();

    StationReader& m_reader;
    int m_wholeCount;
    int m_realCount;
    RunHelper* m_helper;
    RunHelper::Stream* m_stream = nullptr;
    DayBlock m_inline; ///< the line in hand when reading in turn
    DayBlock m_current; ///< the block in hand when reading ahead
    std::size_t m_next = 0; ///< its next line
    const DayBlock* m_given = nullptr; ///< the block of the line last given
    bool m_givenLast = false; ///< that line was its block's last, and the block ends the reading
};

} // namespace sorrelby
