#include "register/scan_extras.h"

#include "platform/disk/dos/dos_files.h"
#include "platform/disk/hash/file_content_hash.h"
#include "settings/drives.h"
#include "tui/disk_operation.h"

#include <optional>
#include <string>
#include <vector>

ScanExtras scan_extras;
ScanHarvest scan_harvest;

namespace {

// Stored in this scan and not yet hashed, with where they lie on the drive.
std::vector<ContentHash> files_to_hash;
std::vector<FileToHash> places_to_hash;

// The hashing under way and the files it is for.
struct Hashing {
    DriveHashingJob job;
    std::vector<ContentHash> files;
};
Hashing hashing;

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

void note_file_to_hash(const char* dir, const FileRecord& record, const DosFindData& entry) {
    files_to_hash.push_back(
        {record.disk_id, record.dir_path, record.name, record.size, record.date, 0});
    // The folder without its drive letter and colon: a path on the drive.
    places_to_hash.push_back(
        {std::string(dir + 2) + "\\" + record.name, entry.first_cluster, entry.size});
}

void forget_noted_files() {
    files_to_hash.clear();
    places_to_hash.clear();
}

void hash_noted_files() {
    if (hashing.job) {
        finish_hashing(std::move(hashing.job));
    }
    hashing.files = std::move(files_to_hash);
    std::vector<FileToHash> places = std::move(places_to_hash);
    forget_noted_files();
    // A drive that cannot be read at all costs the disk its hashes, whatever it answered.
    run_disk_operation(
        [&] {
            select_logical_drive();
            hashing.job = start_hashing_drive_files(current_drive, places);
        },
        Busy::hidden);
}

void collect_file_hashes() {
    std::vector<std::optional<uint64_t>> hashes(hashing.files.size());
    if (hashing.job) {
        hashes = finish_hashing(std::move(hashing.job));
    }
    for (size_t i = 0; i < hashing.files.size(); ++i) {
        ContentHash& file = hashing.files[i];
        if (hashes[i]) {
            file.hash = *hashes[i];
            scan_harvest.hashes.push_back(std::move(file));
        } else {
            scan_harvest.unhashed.push_back(file.dir_path + file.name);
        }
    }
    hashing.files.clear();
}
