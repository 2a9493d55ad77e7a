#include "register/scan_extras.h"

#include "platform/disk/dos_files.h"
#include "platform/disk/file_content_hash.h"
#include "settings/drives.h"
#include "tui/disk_operation.h"

#include <string>

ScanExtras scan_extras;
ScanHarvest scan_harvest;

namespace {

// Larger description files are not read: no diskette's would be this long.
constexpr uint32_t DESCRIPTION_FILE_MAX = 1 << 20;
constexpr uint32_t READ_BLOCK = 4096;

// The bytes of a small file on the drive; empty when it is missing or cannot be read.
std::string read_small_file(const std::string& path) {
    std::string bytes;
    int handle = -1;
    select_logical_drive();
    if (dos_open(path.c_str(), OPEN_READ, handle) != DOS_OK) {
        return bytes;
    }
    char block[READ_BLOCK];
    for (;;) {
        uint32_t done = 0;
        if (dos_read(handle, block, sizeof block, done) != DOS_OK) {
            bytes.clear();
            break;
        }
        bytes.append(block, done);
        if (done == 0 || bytes.size() > DESCRIPTION_FILE_MAX) {
            break;
        }
    }
    dos_close(handle);
    return bytes.size() > DESCRIPTION_FILE_MAX ? std::string() : bytes;
}

} // namespace

std::string described_comment(const char* dir, const FileRecord& record) {
    auto [folder, added] = scan_harvest.folders.try_emplace(dir);
    if (added) {
        folder->second =
            parse_descriptions(read_small_file(std::string(dir) + "\\" + DESCRIPTIONS_FILE_NAME));
    }
    const FileDescription* description = description_of(folder->second, record.name);
    std::string long_name;
    if (!description && !folder->second.empty() &&
        dos_get_long_name((std::string(dir) + "\\" + record.name).c_str(), long_name) == DOS_OK &&
        !long_name.empty()) {
        // A name with blanks or beyond 8.3 is described under the long name it carries.
        description = description_of_long_name(folder->second, long_name);
    }
    std::string comment;
    char32_t refused = 0;
    if (description &&
        !description_to_internal(description->text, FILE_COMMENT_SIZE - 1, comment, refused)) {
        scan_harvest.refused.push_back({std::string(record.dir_path) + record.name, refused});
    }
    return comment;
}

DiskDescription read_disk_description(std::string& comment, char32_t& refused) {
    std::string root = std::string(current_drive_text().text) + "\\";
    std::string line = first_description_line(read_small_file(root + DISK_DESCRIPTION_FILE_NAME));
    if (line.empty()) {
        return DiskDescription::NONE;
    }
    return description_to_internal(line, DISK_COMMENT_SIZE - 1, comment, refused)
               ? DiskDescription::TAKEN
               : DiskDescription::REFUSED;
}

void hash_scanned_file(const char* dir, const FileRecord& record) {
    std::string path = std::string(dir) + "\\" + record.name;
    ContentHash hash{record.disk_id, record.dir_path, record.name, record.size, record.date, 0};
    bool hashed = false;
    // A file that cannot be read costs the disk only its hash, whatever the drive answered.
    run_disk_operation(
        [&] {
            select_logical_drive();
            hashed = hash_file_content(path.c_str(), hash.hash);
        },
        Busy::hidden);
    if (hashed) {
        scan_harvest.hashes.push_back(std::move(hash));
    } else {
        scan_harvest.unhashed.push_back(std::string(record.dir_path) + record.name);
    }
}
