#include "catalog/side_file_upkeep.h"

#include "platform/base/ascii_text.h"

#include <algorithm>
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

void copy_side_entries(SideFile file, const char* old_id, const char* new_id,
                       const std::vector<uint32_t>& from,
                       const std::vector<std::vector<uint8_t>>& raws,
                       const std::vector<uint32_t>& to) {
    std::string old_key = to_upper_ascii(std::string(old_id));
    std::string new_key = to_upper_ascii(std::string(new_id));
    std::vector<SideEntry> copies;
    constexpr uint8_t FIRST_KIND = 1;
    SideIndex first = load_side_index(file, FIRST_KIND);
    // The kinds of the record entries there are, each indexed by its own pass.
    std::vector<uint8_t> kinds;
    for (const SideEntryView& entry : first.entries) {
        if (entry.record == NO_RECORD && entry.disk_id == old_key) {
            copies.push_back({entry.kind, new_key, NO_RECORD, 0, std::string(entry.payload)});
        } else if (entry.record != NO_RECORD &&
                   std::find(kinds.begin(), kinds.end(), entry.kind) == kinds.end()) {
            kinds.push_back(entry.kind);
        }
    }
    for (uint8_t kind : kinds) {
        SideIndex other = kind == FIRST_KIND ? SideIndex{} : load_side_index(file, kind);
        const SideIndex& index = kind == FIRST_KIND ? first : other;
        for (size_t i = 0; i < from.size() && i < raws.size() && i < to.size(); ++i) {
            if (const SideEntryView* entry = side_entry_of(index, from[i], raws[i].data())) {
                copies.push_back({kind, new_key, to[i], entry->key, std::string(entry->payload)});
            }
        }
    }
    if (!copies.empty()) {
        append_side_entries(file, copies);
    }
}
