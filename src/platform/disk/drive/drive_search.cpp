// Find First / Find Next on drives. Find First reads the whole matching part of the
// directory at once; the search record then names a slot holding what is left, so no
// medium stays open between the calls.
#include "platform/disk/drive/drive.h"

#include "platform/disk/drive/drive_volume.h"
#include "platform/disk/fat/fat_search.h"
#include "platform/disk/folder/host_folder_volume.h"

#include <string>
#include <vector>

namespace {

struct Search {
    bool used;
    uint32_t generation;
    uint64_t age;
    std::vector<DosFindData> found;
    std::vector<std::string> long_names; // in step with found
    size_t next;
};

// DOS keeps a search in the caller's record and never hears of an abandoned one; here the
// oldest slot is reused once this many are live, which is deeper than any walk goes.
constexpr size_t MAX_SEARCHES = 64;
constexpr int SLOT_BITS = 8;

// The slots, and what tells their searches apart.
struct SearchTable {
    std::vector<Search> slots = std::vector<Search>(MAX_SEARCHES);
    uint32_t next_generation = 1;
    uint64_t started = 0;
};
SearchTable table;

size_t take_slot() {
    size_t oldest = 0;
    for (size_t i = 0; i < table.slots.size(); ++i) {
        if (!table.slots[i].used) {
            return i;
        }
        if (table.slots[i].age < table.slots[oldest].age) {
            oldest = i;
        }
    }
    return oldest;
}

Search* find_search(int slot) {
    size_t index = static_cast<size_t>(slot) & ((1u << SLOT_BITS) - 1);
    uint32_t generation = static_cast<uint32_t>(slot) >> SLOT_BITS;
    if (slot <= 0 || index >= table.slots.size() || !table.slots[index].used ||
        table.slots[index].generation != generation) {
        return nullptr;
    }
    return &table.slots[index];
}

// Hands out the next entry of the search, or ends it.
DosError deliver(Search& search, int slot, DosFindData& found) {
    if (search.next >= search.found.size()) {
        search.used = false;
        search.found.clear();
        search.long_names.clear();
        return DOS_ERR_NO_MORE_FILES;
    }
    found = search.found[search.next++];
    found.search_slot = slot;
    return DOS_OK;
}

} // namespace

DosError drive_find_first(int drive, const char* pattern, uint8_t attribute_mask,
                          DosFindData& found) {
    return drive_call([&] {
        std::vector<DosFindData> entries;
        std::vector<std::string> long_names;
        DriveVolume volume = open_drive_volume(drive, false);
        DosError result =
            volume.folder
                ? host_folder_search(volume.root, pattern, attribute_mask, entries, &long_names)
                : fat_search(volume.fat, pattern, attribute_mask, entries, &long_names);
        if (result != DOS_OK) {
            return result;
        }
        if (entries.empty()) {
            return DOS_ERR_NO_MORE_FILES;
        }
        size_t index = take_slot();
        // Generations stay below 2^23 so that the slot number remains a positive int.
        uint32_t generation = table.next_generation;
        table.next_generation = table.next_generation % 0x7FFFFF + 1;
        table.slots[index] = {
            true, generation, ++table.started, std::move(entries), std::move(long_names), 0};
        int slot = static_cast<int>((generation << SLOT_BITS) | index);
        return deliver(table.slots[index], slot, found);
    });
}

DosError drive_found_long_name(const DosFindData& found, std::string& long_name) {
    Search* search = find_search(found.search_slot);
    if (!search || search->next == 0 || search->next > search->long_names.size()) {
        return DOS_ERR_NO_MORE_FILES;
    }
    long_name = search->long_names[search->next - 1];
    return DOS_OK;
}

void reset_drive_searches() {
    // The generations go on counting, so that a record of an ended search finds no slot.
    uint32_t next_generation = table.next_generation;
    table = SearchTable{};
    table.next_generation = next_generation;
}

DosError drive_find_next(DosFindData& found) {
    Search* search = find_search(found.search_slot);
    if (!search) {
        return DOS_ERR_NO_MORE_FILES;
    }
    return deliver(*search, found.search_slot, found);
}
