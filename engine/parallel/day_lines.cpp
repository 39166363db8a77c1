// The read-ahead helper's queue of streams and blocks of day lines, and the file closer's thread.
#include "engine/parallel/day_lines.h"

#include "engine/parallel/quiet_thread.h"

#include <algorithm>
#include <stdexcept>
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
} // namespace

FileCloser::FileCloser()
    : m_thread(startQuietThread([this] { work(); }))
{
}

FileCloser::~FileCloser()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_ready.notify_one();
    m_thread.join();
}

void FileCloser::closeLater(int fd)
{
    std::unique_lock lock(m_mutex);
    if (m_fds.size() >= maxPendingCloses) {
        lock.unlock();
        ::close(fd);
        return;
    }
    m_fds.push_back(fd);
    lock.unlock();
    m_ready.notify_one();
}

void FileCloser::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_ready.wait(lock, [this] { return m_quit || !m_fds.empty(); });
        if (m_fds.empty())
            return; // quit, with nothing left to close
        int fd = m_fds.back();
        m_fds.pop_back();
        lock.unlock();
        ::close(fd);
        lock.lock();
    }
}

struct RunHelper::Stream {
    enum class State { idle, queued, filling };
    DayLineSource* source = nullptr;
    bool whenIdle = false;
    std::deque<DayBlock> full;
    std::vector<DayBlock> empty;
    std::size_t fillLines = firstBlockLines;
    State at = State::idle;
    bool finished = false;
};

bool RunHelper::pays() { return std::thread::hardware_concurrency() > 1; }

RunHelper::RunHelper()
    : m_thread(startQuietThread([this] { work(); }))
{
}

RunHelper::~RunHelper()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_workReady.notify_all();
    m_thread.join();
}

DayBlock RunHelper::spareBlock()
{
    if (m_spare.empty()) {
        DayBlock lines;
        lines.lines = std::make_unique<DayNumbers[]>(blockLines);
        return lines;
    }
    DayBlock lines = std::move(m_spare.back());
    m_spare.pop_back();
    return lines;
}

void RunHelper::enqueue(Stream& stream)
{
    stream.at = Stream::State::queued;
    m_queue.push_back(&stream);
    m_workReady.notify_one();
}

void RunHelper::dequeue(Stream& stream)
{
    std::erase(m_queue, &stream);
    stream.at = Stream::State::idle;
}

RunHelper::Stream* RunHelper::open(DayLineSource& source, bool whenIdle)
{
    std::lock_guard lock(m_mutex);
    auto& stream = *m_streams.emplace_back(std::make_unique<Stream>());
    stream.source = &source;
    stream.whenIdle = whenIdle;
    for (std::size_t i = 0; i < blocksPerFile; ++i)
        stream.empty.push_back(spareBlock());
    enqueue(stream);
    return &stream;
}

void RunHelper::fillOne(Stream& stream, std::unique_lock<std::mutex>& lock)
{
    DayBlock lines = std::move(stream.empty.back());
    stream.empty.pop_back();
    std::size_t count = stream.fillLines;
    stream.fillLines = blockLines;
    stream.at = Stream::State::filling;
    lock.unlock();
    bool last = stream.source->fill(lines, count);
    lock.lock();
    stream.at = Stream::State::idle;
    stream.full.push_back(std::move(lines));
    stream.finished = last;
    if (!last && !stream.empty.empty())
        enqueue(stream); // after the other files: each gets a block in turn
    m_blockReady.notify_all();
}

DayBlock RunHelper::take(Stream* stream)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!stream->full.empty()) {
            DayBlock lines = std::move(stream->full.front());
            stream->full.pop_front();
            return lines;
        }
        if (stream->finished)
            throw std::logic_error("a day line stream was read past its end");
        if (stream->at != Stream::State::filling) {
            // The helper has not begun this file's next block: read it here rather than wait.
            if (stream->at == Stream::State::queued)
                dequeue(*stream);
            fillOne(*stream, lock);
            continue;
        }
        m_blockReady.wait(lock, [stream] { return stream->at != Stream::State::filling; });
    }
}

void RunHelper::giveBack(Stream* stream, DayBlock block)
{
    std::lock_guard lock(m_mutex);
    stream->empty.push_back(std::move(block));
    if (stream->at == Stream::State::idle && !stream->finished
        && (stream->whenIdle || stream->empty.size() >= blocksPerFile / 2))
        enqueue(*stream);
}

void RunHelper::close(Stream* stream)
{
    std::unique_lock lock(m_mutex);
    m_blockReady.wait(lock, [stream] { return stream->at != Stream::State::filling; });
    if (stream->at == Stream::State::queued)
        dequeue(*stream);
    auto keep = [this](DayBlock& lines) {
        if (m_spare.size() < sparesKept && lines.lines)
            m_spare.push_back(std::move(lines));
    };
    for (auto& lines : stream->empty)
        keep(lines);
    for (auto& lines : stream->full)
        keep(lines);
    std::erase_if(m_streams, [stream](const std::unique_ptr<Stream>& s) { return s.get() == stream; });
}

void RunHelper::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_workReady.wait(lock, [this] { return m_quit || !m_queue.empty(); });
        if (m_quit)
            return;
        // First the files the field waits for, then those read only when there is nothing else.
        auto pick
            = std::find_if(m_queue.begin(), m_queue.end(), [](const Stream* s) { return !s->whenIdle; });
        if (pick == m_queue.end())
            pick = m_queue.begin();
        Stream& stream = **pick;
        m_queue.erase(pick);
        fillOne(stream, lock);
    }
}

DayLineReader::DayLineReader(
    StationReader& reader, int wholeCount, int realCount, RunHelper* helper, bool whenIdle)
    : m_reader(reader)
    , m_wholeCount(wholeCount)
    , m_realCount(realCount)
    , m_helper(helper)
{
    m_inline.lines = std::make_unique<DayNumbers[]>(1);
    if (m_helper)
        m_stream = m_helper->open(*this, whenIdle);
}

DayLineReader::~DayLineReader() { detach(); }

void DayLineReader::detach()
{
    if (!m_helper)
        return;
    if (m_current.lines)
        m_helper->giveBack(m_stream, std::move(m_current));
    m_helper->close(m_stream);
    m_current = DayBlock();
    m_next = 0;
    m_stream = nullptr;
    m_helper = nullptr;
}

bool DayLineReader::fill(DayBlock& lines, std::size_t count)
{
    // The reads in the order the caller makes them, until one throws or the file ends. On the
    // helper's thread too: nothing here allocates.
    lines.count = 0;
    lines.last = false;
    lines.lineError = nullptr;
    lines.endError = nullptr;
    lines.ended = false;
    while (lines.count < count && !lines.last) {
        DayNumbers& numbers = lines.lines[lines.count++];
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

const DayNumbers& DayLineReader::next()
{
    if (m_helper && m_givenLast) {
        // Asked past the last line read ahead: the reads go on in turn from there. The block of
        // the line last given is no longer needed.
        detach();
    }
    std::size_t index;
    if (!m_helper) {
        fill(m_inline, 1);
        m_given = &m_inline;
        index = 0;
    } else {
        if (m_next == m_current.count) {
            if (m_current.lines)
                m_helper->giveBack(m_stream, std::move(m_current));
            m_current = m_helper->take(m_stream);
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

bool DayLineReader::endsAfter()
{
    if (!m_givenLast)
        return false;
    if (m_given->endError)
        std::rethrow_exception(m_given->endError);
    return m_given->ended;
}

} // namespace sorrelby
