// What a diskette tells of its files and of itself beyond the DOS records: each file's long
// name, the long names of its folders, its time of day and its attributes, kept in
// QM_NAMES.DAT; each disk's volume label and serial number, kept in QM_VOLUMES.DAT. Both are
// side files (catalog/side_file.h): a file's details go with its record, a disk's volume
// with its ID, the last one stored counting. A disk registered before these files were kept
// has no entries until it is read again, and every reader takes that as nothing known.
#pragma once

#include "catalog/side_file.h"
#include "platform/disk/dos/dos_files.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

constexpr SideFile NAMES_SIDE{"QM_NAMES.DAT"};
constexpr SideFile VOLUMES_SIDE{"QM_VOLUMES.DAT"};
constexpr uint8_t FILE_DETAILS_KIND = 1;
constexpr uint8_t VOLUME_KIND = 1;
// A volume stored for a change of the disk's entry that is not yet committed: it counts once
// the commit completes, and goes when the change is taken back.
constexpr uint8_t VOLUME_PENDING_KIND = 2;

struct FileDetails {
    uint16_t time = 0;       // DOS time of day of the last write
    uint8_t attributes = 0;  // as the directory entry has them
    std::string long_name;   // UTF-8; empty when the file has none
    std::string long_folder; // the folder's path in long names ("\Moje dokumenty\"), UTF-8;
                             // empty when no folder on the way has a long name
    bool operator==(const FileDetails&) const = default;
};

std::string encode_file_details(const FileDetails& details);
// False for a payload too short for its lengths.
bool decode_file_details(std::string_view payload, FileDetails& details);
std::string encode_volume(const VolumeIdentity& volume);
bool decode_volume(std::string_view payload, VolumeIdentity& volume);

// The details of a file record just stored under `number`, as an entry of NAMES_SIDE.
SideEntry file_details_entry(const uint8_t raw[FILE_RECORD_SIZE], uint32_t number,
                             const FileDetails& details);
// A pending volume of the disk, for a change of its entry to store before its commit.
SideEntry volume_entry(std::string_view disk_id, const VolumeIdentity& volume);
// At the end of a commit of the disk's entry: its pending volume counts from now on (done
// again after a kill, it finds none and changes nothing; a change that stored none leaves the
// volume the disk had). At a change taken back: its pending volume goes.
void confirm_disk_volume(const char* disk_id);
void forget_pending_volume(const char* disk_id);

// A file's details where they lie in a loaded index of NAMES_SIDE, for passes over a whole
// catalogue; `known` is false for a file that has none.
struct FileDetailsView {
    bool known = false;
    uint16_t time = 0;
    uint8_t attributes = 0;
    std::string_view long_name;
    std::string_view long_folder;
};
// The index of NAMES_SIDE for one pass over QM_FILES.DAT, under the caller's read lock.
SideIndex load_names_index();
// The details of file record `number` with these bytes; their texts may lie in `joined`
// (side_entry_of). Safe from several threads at once, each with a `joined` of its own.
FileDetailsView file_details_of(const SideIndex& names, uint32_t number,
                                const uint8_t raw[FILE_RECORD_SIZE], std::string& joined);

// Every disk's volume as last committed, by its ID in upper case.
std::unordered_map<std::string, VolumeIdentity> load_volumes();
// Copies the details of the given file records and the volume of `old_id` to the new records
// of `new_id` (for a rename, before it commits them): `numbers` pairs each old record's
// number with its copy's.
void copy_names_to(const char* old_id, const char* new_id,
                   const std::vector<std::pair<uint32_t, uint32_t>>& numbers);

// The attributes as a text of four places: r, h, s, a or '-' each.
std::string attributes_text(uint8_t attributes);
// The time of day as HH:MM:SS (the seconds even, as DOS keeps them).
std::string time_text(uint16_t time);
