// Turns records into lines of text on several threads and hands the text on in the order of
// the records, for reports of large catalogues where the formatting, not the reading or the
// writing, takes the time. The records are read straight into a chunk; each chunk is
// formatted by one of the worker threads while the next is read and the text before it
// written. Reading and writing stay on the calling thread, with its error handling.
#pragma once

#include "platform/disk/dos/dos_file.h"
#include "platform/disk/medium/dos_types.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Writes one record's line into `line` (room for the longest) and returns its length, 0 for
// a record that has none; `number` counts the records from 0 in the order they came. Runs
// on other threads: it may only read what stays unchanged while the lines are made.
using LineFormat = std::function<int(const uint8_t* record, uint32_t number, char* line)>;
// Takes the next piece of text, in order, on the calling thread; may throw, which ends the
// run.
using TextSink = std::function<void(const char* text, uint32_t length)>;

struct LineChunk {
    // The records' room, left unset: the file's bytes fill it. It starts on a cache line's
    // boundary, where the system copies them several times faster than off it.
    std::unique_ptr<uint8_t[]> storage;
    uint8_t* records = nullptr;
    std::unique_ptr<char[]> text;
    const uint8_t* input = nullptr; // the records formatted: in the room, or where they lie
    uint32_t count = 0;             // records in it
    uint32_t first = 0;             // the number of the first
    uint32_t length = 0;            // bytes of text made
    bool queued = false;            // handed to the workers, its text not yet passed on
    bool formatted = false;
    // Read by the worker first: `count` records from record `first` of the file.
    bool to_read = false;
    DosError read_failure = DOS_OK;
};

struct OrderedLines {
    uint32_t record_size;
    uint32_t line_room;
    LineFormat format;
    TextSink sink;
    unsigned most_workers = 1;
    std::vector<LineChunk> chunks; // a ring, used in turn
    size_t filling = 0;
    uint32_t records_taken = 0;
    std::mutex lock;
    std::condition_variable work_ready;
    std::condition_variable chunk_done;
    std::deque<LineChunk*> waiting; // chunks for the workers, oldest first
    bool stopping = false;
    const DosFile* source = nullptr; // the host file the workers read, when they do
    std::vector<std::jthread> workers;

    OrderedLines(uint32_t record_size, uint32_t line_room, LineFormat format, TextSink sink);
    OrderedLines(const OrderedLines&) = delete;
    OrderedLines& operator=(const OrderedLines&) = delete;
    // Stops the workers; text not yet passed on is dropped.
    ~OrderedLines();
};

// Records a chunk holds.
constexpr uint32_t LINE_CHUNK_RECORDS = 8192;
constexpr size_t LINE_CHUNK_ALIGNMENT = 64;

// Where the next records go: room for LINE_CHUNK_RECORDS of them.
uint8_t* ordered_lines_room(OrderedLines& lines);
// Takes the first `count` records put there.
void ordered_lines_filled(OrderedLines& lines, uint32_t count);
// Sinks all the text still held, in order.
void ordered_lines_finish(OrderedLines& lines);
// Every whole record of the open file through the lines, then the finish; a partial record
// at the end of the file is no record.
void ordered_lines_from_file(OrderedLines& lines, DosFile& file);
// The `count` records at `records` through the lines, then the finish: each chunk is formatted
// where its records lie, nothing copied, so that the workers read them all at once.
void ordered_lines_from_memory(OrderedLines& lines, const uint8_t* records, uint32_t count);
