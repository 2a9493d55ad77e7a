#include "browse/ordered_lines.h"

#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/disk/medium/injected_faults.h"

#include <algorithm>

namespace {

// Up to one worker for each core of a large machine but the one that writes: a list of
// millions of records is bound by the formatting.
constexpr unsigned MOST_THREADS = 14;

// The chunk's records from the file at their place; a file that ends sooner gives fewer.
void read_chunk(const OrderedLines& lines, LineChunk& chunk) {
    uint32_t done = 0;
    chunk.read_failure =
        dos_read_at(lines.source->handle, chunk.records, chunk.count * lines.record_size,
                    uint64_t{chunk.first} * lines.record_size, done);
    chunk.count = chunk.read_failure == DOS_OK ? done / lines.record_size : 0;
}

void format_chunk(const OrderedLines& lines, LineChunk& chunk) {
    if (chunk.to_read) {
        read_chunk(lines, chunk);
    }
    uint32_t length = 0;
    for (uint32_t i = 0; i < chunk.count; ++i) {
        length += static_cast<uint32_t>(
            lines.format(chunk.input + static_cast<size_t>(i) * lines.record_size, chunk.first + i,
                         chunk.text.get() + length));
    }
    chunk.length = length;
}

void work(OrderedLines& lines) {
    std::unique_lock<std::mutex> held(lines.lock);
    for (;;) {
        lines.work_ready.wait(held, [&] { return lines.stopping || !lines.waiting.empty(); });
        if (lines.stopping) {
            return;
        }
        LineChunk* chunk = lines.waiting.front();
        lines.waiting.pop_front();
        // Formatting runs unlocked so that workers overlap; the chunk has left the queue, so no
        // other thread takes it.
        held.unlock();
        format_chunk(lines, *chunk);
        held.lock();
        chunk->formatted = true;
        lines.chunk_done.notify_all();
    }
}

// Waits for the chunk's text and passes it on; the chunk is then free to fill.
void drain(OrderedLines& lines, LineChunk& chunk) {
    if (!chunk.queued) {
        return;
    }
    {
        // Rather than wait for a chunk no worker has taken yet, the calling thread formats
        // it itself: with every core busy elsewhere the report is no slower than made on
        // this thread alone.
        std::unique_lock<std::mutex> held(lines.lock);
        while (!chunk.formatted) {
            auto queued = std::find(lines.waiting.begin(), lines.waiting.end(), &chunk);
            if (queued == lines.waiting.end()) {
                lines.chunk_done.wait(held);
                continue;
            }
            lines.waiting.erase(queued);
            held.unlock();
            format_chunk(lines, chunk);
            held.lock();
            chunk.formatted = true;
        }
    }
    chunk.queued = false;
    chunk.count = 0;
    if (chunk.to_read) {
        chunk.to_read = false;
        report_if_failed(chunk.read_failure, lines.source->path, DiskAction::READ);
    }
    lines.sink(chunk.text.get(), chunk.length);
}

// The chunk's memory, taken when it is first filled: a short file needs few chunks.
void make_room(const OrderedLines& lines, LineChunk& chunk) {
    if (chunk.storage) {
        return;
    }
    size_t bytes = static_cast<size_t>(LINE_CHUNK_RECORDS) * lines.record_size;
    chunk.storage.reset(new uint8_t[bytes + LINE_CHUNK_ALIGNMENT]);
    void* start = chunk.storage.get();
    size_t space = bytes + LINE_CHUNK_ALIGNMENT;
    chunk.records = static_cast<uint8_t*>(std::align(LINE_CHUNK_ALIGNMENT, bytes, start, space));
    chunk.text.reset(new char[static_cast<size_t>(LINE_CHUNK_RECORDS) * lines.line_room]);
}

// The room of the first `count` chunks and as many workers, up to the most: taken before
// the work begins, as a thread or memory taken meanwhile waits for the workers' page faults.
void prepare(OrderedLines& lines, uint64_t count) {
    for (size_t i = 0; i < lines.chunks.size() && i < count; ++i) {
        make_room(lines, lines.chunks[i]);
    }
    while (lines.workers.size() < std::min<uint64_t>(count, lines.most_workers)) {
        lines.workers.emplace_back([&lines] { work(lines); });
    }
}

// Queues the next chunk, its `count` records at `input`, for the workers and passes on the
// text of the oldest. A worker is started for each chunk queued until there are enough: a
// short file starts few.
void queue_chunk(OrderedLines& lines, LineChunk& chunk, const uint8_t* input, uint32_t count) {
    prepare(lines, lines.workers.size() + 1);
    chunk.input = input;
    chunk.count = count;
    chunk.first = lines.records_taken;
    lines.records_taken += count;
    chunk.queued = true;
    {
        std::lock_guard<std::mutex> held(lines.lock);
        chunk.formatted = false;
        lines.waiting.push_back(&chunk);
    }
    lines.work_ready.notify_one();
    lines.filling = (lines.filling + 1) % lines.chunks.size();
    drain(lines, lines.chunks[lines.filling]);
}

} // namespace

OrderedLines::OrderedLines(uint32_t size, uint32_t room, LineFormat line_format, TextSink text_sink)
    : record_size(size), line_room(room), format(std::move(line_format)),
      sink(std::move(text_sink)) {
    most_workers = std::clamp(std::thread::hardware_concurrency(), 1u, MOST_THREADS);
    // One chunk for each worker, one more that fills meanwhile.
    chunks = std::vector<LineChunk>(most_workers + 1);
    workers.reserve(most_workers);
}

OrderedLines::~OrderedLines() {
    {
        std::lock_guard<std::mutex> held(lock);
        stopping = true;
        waiting.clear();
    }
    work_ready.notify_all();
    workers.clear(); // joins them
}

uint8_t* ordered_lines_room(OrderedLines& lines) {
    make_room(lines, lines.chunks[lines.filling]);
    return lines.chunks[lines.filling].records;
}

void ordered_lines_filled(OrderedLines& lines, uint32_t count) {
    if (count == 0) {
        return;
    }
    LineChunk& chunk = lines.chunks[lines.filling];
    queue_chunk(lines, chunk, chunk.records, count);
}

void ordered_lines_finish(OrderedLines& lines) {
    for (size_t i = 0; i < lines.chunks.size(); ++i) {
        drain(lines, lines.chunks[(lines.filling + i) % lines.chunks.size()]);
    }
}

void ordered_lines_from_file(OrderedLines& lines, DosFile& file) {
    const uint32_t chunk_bytes = LINE_CHUNK_RECORDS * lines.record_size;
    // The workers read a host file at its places, from its start to its end as it is now. An armed
    // fault counts the calls, which then come one by one, on this thread.
    uint64_t start = 0;
    uint64_t end = 0;
    uint32_t none = 0;
    if (!fault_armed() && dos_read_at(file.handle, nullptr, 0, 0, none) == DOS_OK &&
        dos_seek_long(file.handle, 0, SEEK_FROM_CURRENT, start) == DOS_OK && start == 0 &&
        dos_seek_long(file.handle, 0, SEEK_FROM_END, end) == DOS_OK) {
        lines.source = &file;
        uint64_t records = end / lines.record_size;
        prepare(lines, (records + LINE_CHUNK_RECORDS - 1) / LINE_CHUNK_RECORDS);
        for (uint64_t left = records; left > 0;) {
            auto count = static_cast<uint32_t>(std::min<uint64_t>(left, LINE_CHUNK_RECORDS));
            LineChunk& chunk = lines.chunks[lines.filling];
            make_room(lines, chunk);
            chunk.to_read = true;
            queue_chunk(lines, chunk, chunk.records, count);
            left -= count;
        }
        ordered_lines_finish(lines);
        return;
    }
    for (uint32_t got = chunk_bytes; got == chunk_bytes;) {
        got = dos_file_read(file, ordered_lines_room(lines), chunk_bytes);
        ordered_lines_filled(lines, got / lines.record_size);
    }
    ordered_lines_finish(lines);
}

void ordered_lines_from_memory(OrderedLines& lines, const uint8_t* records, uint32_t count) {
    prepare(lines, (uint64_t{count} + LINE_CHUNK_RECORDS - 1) / LINE_CHUNK_RECORDS);
    for (uint32_t at = 0; at < count; at += LINE_CHUNK_RECORDS) {
        LineChunk& chunk = lines.chunks[lines.filling];
        make_room(lines, chunk);
        queue_chunk(lines, chunk, records + size_t{at} * lines.record_size,
                    std::min(LINE_CHUNK_RECORDS, count - at));
    }
    ordered_lines_finish(lines);
}
