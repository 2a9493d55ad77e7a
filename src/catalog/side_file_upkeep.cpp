#include "catalog/side_file_upkeep.h"

#include "catalog/data_paths.h"
#include "catalog/record_file.h"
#include "platform/base/ascii_text.h"
#include "platform/disk/dos/dos_files.h"

#include <algorithm>
#include <optional>
#include <string>

void forget_record_side_entries(SideFile file, const std::vector<uint32_t>& records) {
    if (records.empty()) {
        return;
    }
    forget_side_entries(file, [&](const SideEntryView& entry) {
        return entry.record != NO_RECORD &&
               std::binary_search(records.begin(), records.end(), entry.record);
    });
}

void copy_side_entries(SideFile file, const char* new_id,
                       const std::vector<std::pair<uint32_t, uint32_t>>& numbers) {
    std::string new_key = to_upper_ascii(std::string(new_id));
    std::vector<SideEntry> copies;
    constexpr uint8_t FIRST_KIND = 1;
    SideIndex first = load_side_index(file, FIRST_KIND);
    // The kinds of the record entries there are, each indexed by its own pass.
    std::vector<uint8_t> kinds;
    for_each_side_entry(first, [&](const SideEntryView& entry) {
        if (entry.record != NO_RECORD &&
            std::find(kinds.begin(), kinds.end(), entry.kind) == kinds.end()) {
            kinds.push_back(entry.kind);
        }
    });
    if (!kinds.empty() && !numbers.empty()) {
        RecordFile files;
        record_file_open(files, data_paths.files.c_str(), OPEN_READ, FILE_RECORD_SIZE);
        std::vector<std::vector<uint8_t>> raws;
        for (auto [old_number, new_number] : numbers) {
            std::vector<uint8_t>& raw = raws.emplace_back(FILE_RECORD_SIZE);
            record_file_seek_record(files, old_number);
            if (!record_file_read(files, raw.data())) {
                raw.clear();
            }
        }
        record_file_close(files);
        for (uint8_t kind : kinds) {
            SideIndex other = kind == FIRST_KIND ? SideIndex{} : load_side_index(file, kind);
            const SideIndex& index = kind == FIRST_KIND ? first : other;
            std::string joined;
            for (size_t i = 0; i < numbers.size(); ++i) {
                std::optional<SideEntryView> entry;
                if (!raws[i].empty()) {
                    entry = side_entry_of(index, numbers[i].first, raws[i].data(), joined);
                }
                if (entry) {
                    copies.push_back({kind, new_key, numbers[i].second, entry->key,
                                      std::string(entry->payload)});
                }
            }
        }
    }
    if (!copies.empty()) {
        append_side_entries(file, copies);
    }
}
