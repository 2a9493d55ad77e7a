#include "catalog/names_lookup.h"

#include "catalog/catalogue_lock.h"
#include "catalog/data_paths.h"
#include "catalog/record_file.h"
#include "platform/disk/dos/dos_files.h"

#include <string>

namespace {

void learn_places(NamesLookup& lookup, uint64_t change_count) {
    lookup.places = learn_side_places(NAMES_SIDE, FILE_DETAILS_KIND);
    lookup.change_count = change_count;
    lookup.learnt = true;
}

bool has_place(const NamesLookup& lookup, uint32_t number) {
    return lookup.places.renumbering ||
           (number < lookup.places.head_of.size() && lookup.places.head_of[number] != 0);
}

} // namespace

bool shown_file_details(NamesLookup& lookup, uint64_t change_count, const ShownFile& shown,
                        FileDetails& details) {
    CatalogueReadLock reading;
    if (!lookup.learnt || lookup.change_count != change_count) {
        learn_places(lookup, change_count);
    }
    if (!has_place(lookup, shown.record)) {
        return false;
    }
    uint8_t raw[FILE_RECORD_SIZE];
    RecordFile files;
    record_file_open(files, data_paths.files.c_str(), OPEN_READ, FILE_RECORD_SIZE);
    record_file_seek_record(files, shown.record);
    bool read = record_file_read(files, raw);
    record_file_close(files);
    if (!read || !slot_holds(raw, shown)) {
        return false;
    }
    if (lookup.places.renumbering) {
        // Only while the side file is marked: the whole index, for this look-up alone, as an
        // index must not outlive its read.
        SideIndex index = load_names_index();
        std::string joined;
        std::optional<SideEntryView> entry = side_entry_of(index, shown.record, raw, joined);
        return entry && decode_file_details(entry->payload, details);
    }
    std::string payload;
    return read_side_entry_at(NAMES_SIDE, lookup.places.head_of[shown.record] - 1,
                              FILE_DETAILS_KIND, shown.record, raw, payload) &&
           decode_file_details(payload, details);
}

bool names_pass_due(const NamesLookup& lookup, uint64_t change_count) {
    return (!lookup.learnt || lookup.change_count != change_count) &&
           host_path_kind(side_file_path(NAMES_SIDE).c_str()) != HostPathKind::NONE;
}
