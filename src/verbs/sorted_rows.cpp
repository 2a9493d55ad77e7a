#include "verbs/sorted_rows.h"

#include "maint/key_order.h"

#include <algorithm>
#include <cstring>
#include <queue>

namespace {

constexpr size_t HEADER = 2 * sizeof(uint32_t);
constexpr size_t WRITE_BUFFER = 1u << 20;

struct Item {
    std::string_view key;
    std::string_view row;
};

Item item_at(const char* at) {
    uint32_t key_length = 0;
    uint32_t row_length = 0;
    std::memcpy(&key_length, at, sizeof key_length);
    std::memcpy(&row_length, at + sizeof key_length, sizeof row_length);
    return {{at + HEADER, key_length}, {at + HEADER + key_length, row_length}};
}

size_t item_bytes(const Item& item) {
    return HEADER + item.key.size() + item.row.size();
}

int compare(KeyOrder order, std::string_view a, std::string_view b) {
    if (order == KeyOrder::DISK_IDS) {
        return compare_keys(a.data(), b.data());
    }
    return a.compare(b);
}

// The run in memory in key order, written to the scratch file when `to_file`, else handed
// to `take`.
void sort_run(RowSort& sort, bool to_file, const std::function<void(std::string_view)>& take) {
    const char* base = sort.run.data();
    std::stable_sort(sort.starts.begin(), sort.starts.end(), [&](uint32_t a, uint32_t b) {
        return compare(sort.order, item_at(base + a).key, item_at(base + b).key) < 0;
    });
    if (!to_file) {
        for (uint32_t start : sort.starts) {
            take(item_at(base + start).row);
        }
    } else {
        RowRunPlace place{sort.spill.length, sort.run.size()};
        std::vector<char> out;
        out.reserve(WRITE_BUFFER);
        for (uint32_t start : sort.starts) {
            size_t bytes = item_bytes(item_at(base + start));
            if (out.size() + bytes > WRITE_BUFFER && !out.empty()) {
                scratch_append(sort.spill, out.data(), out.size());
                out.clear();
            }
            out.insert(out.end(), base + start, base + start + bytes);
        }
        scratch_append(sort.spill, out.data(), out.size());
        sort.runs.push_back(place);
    }
    sort.run.clear();
    sort.starts.clear();
}

// One run read back in order through a buffer of its own.
struct RunReader {
    uint64_t next;
    uint64_t end;
    std::vector<char> buffer;
    size_t at = 0;
    size_t length = 0;
};

// Makes sure `need` bytes from `at` are in the buffer; false at the end of the run.
bool hold(const ScratchFile& file, RunReader& reader, size_t need) {
    if (reader.at + need <= reader.length) {
        return true;
    }
    size_t kept = reader.length - reader.at;
    if (kept + (reader.end - reader.next) < need) {
        return false;
    }
    std::memmove(reader.buffer.data(), reader.buffer.data() + reader.at, kept);
    reader.buffer.resize(std::max(reader.buffer.size(), need));
    size_t room = std::min<uint64_t>(reader.buffer.size() - kept, reader.end - reader.next);
    size_t got = scratch_read(file, reader.next, reader.buffer.data() + kept, room);
    reader.next += got;
    reader.at = 0;
    reader.length = kept + got;
    return reader.length >= need;
}

// The item at the reader's place, or false at the end of the run.
bool peek(const ScratchFile& file, RunReader& reader, Item& item) {
    if (!hold(file, reader, HEADER)) {
        return false;
    }
    Item header = item_at(reader.buffer.data() + reader.at);
    if (!hold(file, reader, HEADER + header.key.size() + header.row.size())) {
        return false;
    }
    item = item_at(reader.buffer.data() + reader.at);
    return true;
}

void merge_runs(RowSort& sort, const std::function<void(std::string_view)>& take) {
    std::vector<RunReader> readers;
    for (const RowRunPlace& place : sort.runs) {
        readers.push_back(
            {place.offset, place.offset + place.bytes, std::vector<char>(ROW_SORT_READ_BUFFER)});
    }
    std::vector<Item> heads(readers.size());
    // The run of the smallest head on top; among equal keys the earlier run, whose rows came
    // first.
    auto later = [&](size_t a, size_t b) {
        int order = compare(sort.order, heads[a].key, heads[b].key);
        return order != 0 ? order > 0 : a > b;
    };
    std::priority_queue<size_t, std::vector<size_t>, decltype(later)> next(later);
    for (size_t i = 0; i < readers.size(); ++i) {
        if (peek(sort.spill, readers[i], heads[i])) {
            next.push(i);
        }
    }
    while (!next.empty()) {
        size_t i = next.top();
        next.pop();
        take(heads[i].row);
        readers[i].at += item_bytes(heads[i]);
        if (peek(sort.spill, readers[i], heads[i])) {
            next.push(i);
        }
    }
}

} // namespace

void row_sort_add(RowSort& sort, std::string_view key, std::string_view row) {
    size_t bytes = HEADER + key.size() + row.size();
    if (!sort.run.empty() && sort.run.size() + bytes > sort.budget) {
        if (sort.spill.fd < 0) {
            scratch_open(sort.spill);
        }
        sort_run(sort, true, {});
    }
    if (sort.run.capacity() == 0) {
        sort.run.reserve(sort.budget); // so that growing never holds twice the run
    }
    auto key_length = static_cast<uint32_t>(key.size());
    auto row_length = static_cast<uint32_t>(row.size());
    sort.starts.push_back(static_cast<uint32_t>(sort.run.size()));
    const char* header[] = {reinterpret_cast<const char*>(&key_length),
                            reinterpret_cast<const char*>(&row_length)};
    sort.run.insert(sort.run.end(), header[0], header[0] + sizeof key_length);
    sort.run.insert(sort.run.end(), header[1], header[1] + sizeof row_length);
    sort.run.insert(sort.run.end(), key.begin(), key.end());
    sort.run.insert(sort.run.end(), row.begin(), row.end());
}

size_t frame_row(char* line, std::string_view key, size_t row_length) {
    auto key_length = static_cast<uint32_t>(key.size());
    auto row_size = static_cast<uint32_t>(row_length);
    std::memcpy(line, &key_length, sizeof key_length);
    std::memcpy(line + sizeof key_length, &row_size, sizeof row_size);
    std::memcpy(line + HEADER, key.data(), key.size());
    return HEADER + key.size() + row_length;
}

void row_sort_add_framed(RowSort& sort, const char* text, size_t length) {
    for (size_t at = 0; at < length;) {
        Item item = item_at(text + at);
        row_sort_add(sort, item.key, item.row);
        at += item_bytes(item);
    }
}

void row_sort_finish(RowSort& sort, const std::function<void(std::string_view row)>& take) {
    if (sort.runs.empty()) {
        sort_run(sort, false, take);
        return;
    }
    if (!sort.starts.empty()) {
        sort_run(sort, true, {});
    }
    merge_runs(sort, take);
    sort.runs.clear();
}
