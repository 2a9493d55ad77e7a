#include "maint/disk_sort.h"

#include "catalog/records.h"
#include "maint/key_order.h"
#include "maint/work_files.h"
#include "platform/base/little_endian.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Work files 0 and 1 are one pair, 2 and 3 the other; a merge reads one pair and deals its
// runs to the other.
constexpr int WORK_A = 0;
constexpr int WORK_C = 2;
// The block is sorted in pieces of at least this many records, one thread each.
constexpr uint32_t SORT_LEAST_PIECE = 4096;
constexpr unsigned SORT_MOST_THREADS = 8;
// Each record in the block needs two entries of the order arrays besides itself.
constexpr uint32_t ORDER_ENTRY_BYTES = 2 * sizeof(uint32_t);

// The key text of a record. A key without its NUL inside the record is cut at the
// record's end, so no comparison reads beyond it.
const char* key_of(const DiskSort& sort, const uint8_t* record, char* spare) {
    const char* key = reinterpret_cast<const char*>(record + sort.key_offset);
    uint32_t room = sort.record_size - sort.key_offset;
    // A plain loop: keys end after a few bytes, too soon for a library call to pay.
    for (uint32_t i = 0; i < room; ++i) {
        if (key[i] == 0) {
            return key;
        }
    }
    std::memcpy(spare, key, room);
    spare[room] = 0;
    return spare;
}

uint32_t tag_of(const DiskSort& sort, const uint8_t* record) {
    return load_32(record + sort.record_size);
}

// Tagged records: by key, equal keys by their old record numbers. `spare` holds two keys
// cut at the record's end, one buffer per thread comparing.
int compare_records(const DiskSort& sort, const uint8_t* a, const uint8_t* b,
                    char* const spare[2]) {
    const char* key_a = key_of(sort, a, spare[0]);
    const char* key_b = key_of(sort, b, spare[1]);
    // Neighbours often belong to one disk: the same text is the same key.
    size_t same = 0;
    while (key_a[same] && key_a[same] == key_b[same]) {
        ++same;
    }
    int order = key_a[same] == key_b[same] ? 0 : compare_keys(key_a, key_b);
    if (order != 0) {
        return order;
    }
    uint32_t ta = tag_of(sort, a);
    uint32_t tb = tag_of(sort, b);
    return ta < tb ? -1 : ta > tb ? 1 : 0;
}

int compare_records(const DiskSort& sort, const uint8_t* a, const uint8_t* b) {
    return compare_records(sort, a, b, sort.spare_key);
}

// The distribution's output: the two work files and the record last dealt.
struct Dealer {
    RecordWriter out[2];
    int current = 0;
    uint8_t* last = nullptr;
    bool any = false;
    uint32_t runs = 0;
    uint64_t written[2] = {};
    std::vector<SortRun>* dealt = nullptr;
};

void deal(const DiskSort& sort, Dealer& dealer, const uint8_t* record) {
    bool starts_run = !dealer.any;
    if (!dealer.any) {
        dealer.runs = 1;
        dealer.any = true;
    } else if (compare_records(sort, dealer.last, record) > 0) {
        ++dealer.runs; // a step down: a new run begins, in the other file
        dealer.current ^= 1;
        starts_run = true;
    }
    if (starts_run) {
        dealer.dealt->push_back({dealer.current, dealer.written[dealer.current], 0});
    }
    ++dealer.dealt->back().count;
    ++dealer.written[dealer.current];
    writer_put(dealer.out[dealer.current], record);
    std::memcpy(dealer.last, record, sort.tagged_size);
}

// Merges the sorted record numbers from[low, middle) and from[middle, high) into `to`;
// ties take the first, the earlier records.
void merge_numbers(const DiskSort& sort, const uint8_t* records, const uint32_t* from, uint32_t* to,
                   uint32_t low, uint32_t middle, uint32_t high, char* const spare[2]) {
    auto at = [&](uint32_t index) {
        return records + static_cast<size_t>(index) * sort.tagged_size;
    };
    uint32_t left = low;
    uint32_t right = middle;
    uint32_t out = low;
    while (left < middle && right < high) {
        to[out++] = compare_records(sort, at(from[left]), at(from[right]), spare) <= 0
                        ? from[left++]
                        : from[right++];
    }
    while (left < middle) {
        to[out++] = from[left++];
    }
    while (right < high) {
        to[out++] = from[right++];
    }
}

// A stable merge sort of the record numbers low to high of the block, in place of a
// library sort: the key order need not be transitive for every odd key, and this one stays
// in bounds whatever the comparisons answer. The order ends in `order`.
void sort_piece(const DiskSort& sort, const uint8_t* records, uint32_t low, uint32_t high,
                uint32_t* order, uint32_t* spare) {
    std::vector<char> keys(2 * (size_t{sort.record_size} + 1));
    char* const spare_keys[2] = {keys.data(), keys.data() + sort.record_size + 1};
    for (uint32_t i = low; i < high; ++i) {
        order[i] = i;
    }
    uint32_t* from = order;
    uint32_t* to = spare;
    for (uint32_t width = 1; width < high - low; width *= 2) {
        for (uint32_t start = low; start < high; start += 2 * width) {
            uint32_t middle = std::min(start + width, high);
            uint32_t end = std::min(start + 2 * width, high);
            merge_numbers(sort, records, from, to, start, middle, end, spare_keys);
        }
        std::swap(from, to);
    }
    if (from != order) {
        std::copy(from + low, from + high, order + low);
    }
}

// Sorts the block's record numbers in pieces, one thread each, then merges the pieces
// pairwise, each merge of a round on a thread of its own. Returns the array that holds the
// order.
uint32_t* sort_block(const DiskSort& sort, const uint8_t* records, uint32_t count, uint32_t* order,
                     uint32_t* spare) {
    uint32_t pieces = std::clamp(std::thread::hardware_concurrency(), 1u, SORT_MOST_THREADS);
    pieces = std::max(1u, std::min(pieces, count / SORT_LEAST_PIECE));
    std::vector<uint32_t> bounds;
    for (uint32_t i = 0; i <= pieces; ++i) {
        bounds.push_back(static_cast<uint32_t>(uint64_t{count} * i / pieces));
    }
    auto in_parallel = [](size_t jobs, const auto& job) {
        std::vector<std::jthread> threads;
        for (size_t i = 1; i < jobs; ++i) {
            threads.emplace_back(job, i);
        }
        job(0);
    };
    in_parallel(pieces, [&](size_t i) {
        sort_piece(sort, records, bounds[i], bounds[i + 1], order, spare);
    });
    while (bounds.size() > 2) {
        std::vector<uint32_t> merged;
        for (size_t i = 0; i < bounds.size(); i += 2) {
            merged.push_back(bounds[i]);
        }
        if (merged.back() != bounds.back()) {
            merged.push_back(bounds.back());
        }
        in_parallel(bounds.size() / 2, [&](size_t pair) {
            size_t first = 2 * pair;
            uint32_t low = bounds[first];
            uint32_t middle = bounds[std::min(first + 1, bounds.size() - 1)];
            uint32_t high = bounds[std::min(first + 2, bounds.size() - 1)];
            std::vector<char> keys(2 * (size_t{sort.record_size} + 1));
            char* const spare_keys[2] = {keys.data(), keys.data() + sort.record_size + 1};
            merge_numbers(sort, records, order, spare, low, middle, high, spare_keys);
        });
        std::swap(order, spare);
        bounds = std::move(merged);
    }
    return order;
}

// Reads up to `capacity` records of the database file into the block, each with its record
// number, and notes whether the file is still in order; returns how many came.
uint32_t read_block(DiskSort& sort, RecordReader& in, uint8_t* records, uint32_t capacity,
                    uint32_t& number) {
    uint8_t* last = sort.slot[0][0];
    uint32_t count = 0;
    for (; count < capacity; ++count, ++number) {
        const uint8_t* record = reader_next(in);
        if (!record) {
            break;
        }
        uint8_t* place = records + static_cast<size_t>(count) * sort.tagged_size;
        std::memcpy(place, record, sort.record_size);
        store_32(place + sort.record_size, number);
        if (number > 0 && compare_records(sort, last, place) > 0) {
            sort.database_in_order = false;
        }
        std::memcpy(last, place, sort.tagged_size);
    }
    return count;
}

// The database file read in blocks, each sorted in memory and then dealt. A file that fits
// in one block goes straight to C as the sorted result.
void deal_database_blocks(DiskSort& sort, Dealer& dealer) {
    RecordReader in;
    reader_open(in, sort.path.c_str(), sort.record_size, sort.streams[WORK_C]);
    uint32_t capacity = sort.block.size / (sort.tagged_size + ORDER_ENTRY_BYTES);
    // The two order arrays first, where the block's alignment serves them; the records after.
    auto* order = reinterpret_cast<uint32_t*>(sort.block.bytes);
    uint32_t* spare = order + capacity;
    uint8_t* records = reinterpret_cast<uint8_t*>(spare + capacity);
    uint32_t number = 0;
    sort.database_in_order = true;
    for (uint32_t blocks = 0;; ++blocks) {
        uint32_t count = read_block(sort, in, records, capacity, number);
        if (count == 0) {
            break;
        }
        bool whole_file = blocks == 0 && count < capacity; // a short block ends the file
        if (whole_file && sort.database_in_order) {
            dealer.runs = 1;
            break;
        }
        const uint32_t* sorted = sort_block(sort, records, count, order, spare);
        if (whole_file) {
            RecordWriter out;
            writer_create(out, sort.work[WORK_C].c_str(), sort.record_size, sort.streams[WORK_A]);
            for (uint32_t i = 0; i < count; ++i) {
                writer_put(out, records + static_cast<size_t>(sorted[i]) * sort.tagged_size);
            }
            writer_close(out, true);
            sort.result_in_c = true;
            dealer.runs = 1;
            break;
        }
        for (uint32_t i = 0; i < count; ++i) {
            deal(sort, dealer, records + static_cast<size_t>(sorted[i]) * sort.tagged_size);
        }
    }
    reader_close(in);
}

// One input of a merge: slot 0 holds its head, slot 1 takes the record read after it.
struct MergeInput {
    RecordReader in;
    uint8_t** slot = nullptr;
    bool ended = false;
};

// A merge deals its runs to the other pair of work files, or writes the sorted result.
struct MergeState {
    MergeInput input[2];
    Dealer dealer;
    RecordWriter result;
    bool final = false;
    bool either_ended = false;
};

bool read_head(MergeInput& input) {
    const uint8_t* record = reader_next(input.in);
    if (record) {
        std::memcpy(input.slot[0], record, input.in.record_size);
    }
    return record != nullptr;
}

// Writes the head of the input and reads the next one; true when the input's run ended
// with it (a step down, or the end of the file).
bool take_head(const DiskSort& sort, MergeState& merge, MergeInput& input) {
    if (merge.final) {
        writer_put(merge.result, input.slot[0]);
    } else {
        deal(sort, merge.dealer, input.slot[0]);
    }
    const uint8_t* record = reader_next(input.in);
    if (!record) {
        input.ended = true;
        merge.either_ended = true;
        return true;
    }
    std::memcpy(input.slot[1], record, sort.tagged_size);
    bool run_ended = compare_records(sort, input.slot[0], input.slot[1]) > 0;
    std::swap(input.slot[0], input.slot[1]);
    return run_ended;
}

// Merges the next run of A with the next run of B; ties take A, the earlier records.
void merge_run_pair(const DiskSort& sort, MergeState& merge) {
    MergeInput& a = merge.input[0];
    MergeInput& b = merge.input[1];
    for (;;) {
        bool from_a = compare_records(sort, a.slot[0], b.slot[0]) <= 0;
        MergeInput& taken = from_a ? a : b;
        MergeInput& other = from_a ? b : a;
        if (take_head(sort, merge, taken)) {
            while (!take_head(sort, merge, other)) {
            }
            return;
        }
    }
}

void copy_rest(const DiskSort& sort, MergeState& merge, MergeInput& input) {
    while (!input.ended) {
        take_head(sort, merge, input);
    }
}

void delete_work_file(std::string& path) {
    if (!path.empty()) {
        dos_delete(path.c_str());
        work_file_gone(path);
        path.clear();
    }
}

// Empties the work file beside the one that takes the result: what an earlier pass left
// in it would hold room the free-space rule did not count.
void empty_work_file(const DiskSort& sort, int index) {
    DosFile file;
    dos_file_create(file, sort.work[index].c_str(), ATTR_ARCHIVE);
    dos_file_close(file);
}

// Copies a sorted work file to another without the record numbers, committed, as the
// sorted result.
void write_result(DiskSort& sort, int from, int to) {
    empty_work_file(sort, to + 1);
    RecordReader in;
    reader_open(in, sort.work[from].c_str(), sort.tagged_size, sort.streams[from]);
    RecordWriter out;
    writer_create(out, sort.work[to].c_str(), sort.record_size, sort.streams[to]);
    while (const uint8_t* record = reader_next(in)) {
        writer_put(out, record);
    }
    writer_close(out, true);
    reader_close(in);
}

void delete_work_files(DiskSort& sort) {
    for (auto& work : sort.work) {
        delete_work_file(work);
    }
}

void put_result_in_place(DiskSort& sort, int result) {
    replace_with_work_file(sort.work[result].c_str(), sort.path.c_str());
    sort.work[result].clear();
    delete_work_files(sort);
}

// Seeks a reader's file to a record, in steps a 32-bit signed offset can take.
void seek_reader(RecordReader& reader, uint64_t record) {
    constexpr uint64_t STEP = 1u << 30;
    uint64_t offset = record * reader.record_size;
    dos_file_seek(reader.file, 0, SEEK_FROM_START);
    for (; offset > 0; offset -= std::min(offset, STEP)) {
        dos_file_seek(reader.file, static_cast<int32_t>(std::min(offset, STEP)), SEEK_FROM_CURRENT);
    }
}

// One run of a wide merge, read where it lies, and its head.
struct RunInput {
    RecordReader in;
    uint64_t left = 0;
    const uint8_t* head = nullptr;
};

void next_head(RunInput& run) {
    run.head = nullptr;
    if (run.left > 0) {
        --run.left;
        run.head = reader_next(run.in);
        if (!run.head) {
            report_disk_error(); // the work file is shorter than what was dealt to it
        }
    }
}

} // namespace

DiskSort::~DiskSort() {
    delete_work_files(*this);
}

bool sort_allocate(DiskSort& sort, uint32_t record_size, uint32_t key_offset, uint32_t block_size) {
    sort.record_size = record_size;
    sort.key_offset = key_offset;
    sort.tagged_size = record_size + SORT_TAG_SIZE;
    for (auto& stream : sort.streams) {
        if (!allocate_block(stream, SORT_STREAM_BUFFER_SIZE, sort.tagged_size)) {
            return false;
        }
    }
    for (auto& stream : sort.run_streams) {
        if (!allocate_block(stream, SORT_STREAM_BUFFER_SIZE, sort.tagged_size)) {
            return false;
        }
    }
    uint32_t block_least = sort.tagged_size + ORDER_ENTRY_BYTES;
    uint32_t slot_bytes = 5 * sort.tagged_size + 2 * (record_size + 1);
    if (!allocate_block(sort.block, std::max(block_size, block_least), block_least) ||
        !allocate_block(sort.slots, slot_bytes, slot_bytes)) {
        return false;
    }
    std::memset(sort.slots.bytes, 0, slot_bytes);
    uint8_t* next = sort.slots.bytes;
    for (auto& pair : sort.slot) {
        for (auto& one : pair) {
            one = next;
            next += sort.tagged_size;
        }
    }
    sort.dealt_last = next;
    next += sort.tagged_size;
    sort.spare_key[0] = reinterpret_cast<char*>(next);
    sort.spare_key[1] = sort.spare_key[0] + record_size + 1;
    return true;
}

SortStart sort_begin(DiskSort& sort, const char* dir, const char* name, uint64_t free_bytes) {
    sort.path = join_database_path(dir, name);
    uint32_t length = file_length(sort.path.c_str(), false);
    if (length == 0) {
        return SortStart::NOTHING_TO_DO;
    }
    if (length % sort.record_size != 0) {
        report_disk_error(); // the file ends in a partial record
    }
    // Room for the two work files and the merged file at once, as the rule always was; the
    // passes need a little more than twice the length at most.
    if (3 * uint64_t{length} >= free_bytes) {
        return SortStart::NO_ROOM;
    }
    for (auto& work : sort.work) {
        create_work_file(dir, work);
    }
    sort.final_merge = false;
    sort.wide_merge = false;
    sort.initial_runs = 0;
    return SortStart::STARTED;
}

uint32_t distribute_runs(DiskSort& sort) {
    Dealer dealer;
    dealer.last = sort.dealt_last;
    sort.dealt.clear();
    dealer.dealt = &sort.dealt;
    for (int side = 0; side < 2; ++side) {
        writer_create(dealer.out[side], sort.work[WORK_A + side].c_str(), sort.tagged_size,
                      sort.streams[WORK_A + side]);
    }
    deal_database_blocks(sort, dealer);
    for (RecordWriter& out : dealer.out) {
        writer_close(out, false);
    }
    sort.input_pair = WORK_A;
    return dealer.runs;
}

uint32_t merge_runs(DiskSort& sort) {
    int from = sort.input_pair;
    int to = WORK_A + WORK_C - from;
    MergeState merge;
    merge.final = sort.final_merge;
    merge.dealer.last = sort.dealt_last;
    sort.dealt.clear();
    merge.dealer.dealt = &sort.dealt;
    for (int side = 0; side < 2; ++side) {
        merge.input[side].slot = sort.slot[side];
        reader_open(merge.input[side].in, sort.work[from + side].c_str(), sort.tagged_size,
                    sort.streams[from + side]);
        if (!merge.final) {
            writer_create(merge.dealer.out[side], sort.work[to + side].c_str(), sort.tagged_size,
                          sort.streams[to + side]);
        }
    }
    if (merge.final) {
        writer_create(merge.result, sort.work[to].c_str(), sort.record_size, sort.streams[to]);
        empty_work_file(sort, to + 1);
    }
    // Two runs or more were dealt, so each file of the pair holds one at least.
    if (!read_head(merge.input[0]) || !read_head(merge.input[1])) {
        report_disk_error();
    }
    while (!merge.either_ended) {
        merge_run_pair(sort, merge);
    }
    for (MergeInput& input : merge.input) {
        copy_rest(sort, merge, input);
    }
    if (merge.final) {
        writer_close(merge.result, true);
    } else {
        for (RecordWriter& out : merge.dealer.out) {
            writer_close(out, false);
        }
    }
    for (MergeInput& input : merge.input) {
        reader_close(input.in);
    }
    sort.input_pair = to;
    return merge.final ? 1 : merge.dealer.runs;
}

bool sort_next_pass(DiskSort& sort) {
    bool first = sort.initial_runs == 0;
    sort.runs =
        first ? distribute_runs(sort) : (sort.wide_merge ? merge_all_runs(sort) : merge_runs(sort));
    if (first) {
        sort.initial_runs = sort.runs;
    }
    int pair = sort.input_pair;
    if (sort.final_merge) {
        put_result_in_place(sort, pair);
        return true;
    }
    if (sort.runs == 1) {
        if (first && sort.database_in_order) {
            delete_work_files(sort); // the file stays as it is
        } else if (first && sort.result_in_c) {
            put_result_in_place(sort, WORK_C);
        } else {
            // All in the pair's first file, with the record numbers: one more copy without.
            int free_file = WORK_A + WORK_C - pair;
            write_result(sort, pair, free_file);
            put_result_in_place(sort, free_file);
        }
        return true;
    }
    sort.wide_merge = sort.runs > 2 && sort.runs <= SORT_WIDE_MERGE_RUNS;
    sort.final_merge = sort.runs == 2 || sort.wide_merge;
    return false;
}

uint32_t merge_all_runs(DiskSort& sort) {
    int from = sort.input_pair;
    int to = WORK_A + WORK_C - from;
    size_t count = sort.dealt.size();
    RunInput runs[SORT_WIDE_MERGE_RUNS];
    for (size_t i = 0; i < count; ++i) {
        const SortRun& dealt = sort.dealt[i];
        reader_open(runs[i].in, sort.work[from + dealt.file].c_str(), sort.tagged_size,
                    sort.run_streams[i]);
        seek_reader(runs[i].in, dealt.first);
        runs[i].left = dealt.count;
        next_head(runs[i]);
    }
    RecordWriter result;
    writer_create(result, sort.work[to].c_str(), sort.record_size, sort.streams[to]);
    empty_work_file(sort, to + 1);
    // Few runs: the least head is found by looking at each; ties cannot occur, the old
    // record numbers differ.
    for (;;) {
        RunInput* least = nullptr;
        for (size_t i = 0; i < count; ++i) {
            if (runs[i].head && (!least || compare_records(sort, runs[i].head, least->head) < 0)) {
                least = &runs[i];
            }
        }
        if (!least) {
            break;
        }
        writer_put(result, least->head);
        next_head(*least);
    }
    writer_close(result, true);
    for (size_t i = 0; i < count; ++i) {
        reader_close(runs[i].in);
    }
    sort.input_pair = to;
    return 1;
}
