#include "platform/disk/fat/fat_search.h"

#include "platform/base/little_endian.h"
#include "platform/disk/fat/fat_directory.h"
#include "platform/disk/medium/dos_wildcard.h"

#include <cstring>

namespace {

bool is_reportable(const uint8_t* entry, uint8_t mask) {
    if (entry[DIR_Name] == DIR_DELETED_MARK || (entry[DIR_Attr] & 0x3F) == ATTR_LONG_NAME) {
        return false;
    }
    return dos_mask_accepts(mask, entry[DIR_Attr]);
}

// The entry as Find First reports it.
DosFindData fat_found_entry(const uint8_t* entry) {
    DosFindData found{};
    found.attributes = entry[DIR_Attr];
    found.time = load_16(entry + DIR_WrtTime);
    found.date = load_16(entry + DIR_WrtDate);
    found.size =
        (entry[DIR_Attr] & (ATTR_DIRECTORY | ATTR_VOLUME)) ? 0 : load_32(entry + DIR_FileSize);
    std::string name = dos_fcb_to_name(entry + DIR_Name);
    std::strncpy(found.name, name.c_str(), sizeof found.name - 1);
    found.first_cluster = fat_entry_cluster(entry);
    return found;
}

} // namespace

DosError fat_search(FatVolume& volume, const char* pattern, uint8_t mask,
                    std::vector<DosFindData>& found, std::vector<std::string>* long_names) {
    FatDir dir;
    uint8_t wanted[DOS_NAME_BYTES];
    DosError result = fat_open_parent(volume, pattern, dir, wanted);
    if (result != DOS_OK) {
        return result == DOS_ERR_FILE_NOT_FOUND ? DOS_ERR_NO_MORE_FILES : result;
    }
    uint32_t count = fat_dir_entry_count(volume, dir);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = fat_dir_entry(volume, dir, i);
        if (entry[DIR_Name] == DIR_END_MARK) {
            break;
        }
        if (!is_reportable(entry, mask)) {
            continue;
        }
        // A damaged folder entry is listed like any other; entering it fails, so a walk
        // learns that part of the disk could not be read.
        uint8_t name[DOS_NAME_BYTES];
        std::memcpy(name, entry + DIR_Name, DOS_NAME_BYTES);
        if (name[0] == 0x05) {
            name[0] = DIR_DELETED_MARK;
        }
        if (dos_fcb_matches(wanted, name)) {
            found.push_back(fat_found_entry(entry));
            if (long_names) {
                long_names->push_back(fat_long_name(volume, dir, i));
            }
        }
    }
    return DOS_OK;
}
