#include "register/scan_extras.h"

#include "platform/disk/dos/dos_files.h"
#include "platform/disk/hash/file_content_hash.h"
#include "settings/drives.h"
#include "tui/disk_operation.h"

#include <optional>
#include <string>
#include <vector>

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

std::string described_comment(const char* dir, const FileRecord& record, ScanFindings& findings) {
    auto [folder, added] = findings.folders.try_emplace(dir);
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
        findings.refused.push_back({std::string(record.dir_path) + record.name, refused});
    }
    return comment;
}

DiskDescriptionFinding read_disk_description(const ScanMedium& medium) {
    std::string root = medium_root(medium) + "\\";
    std::string line = first_description_line(read_small_file(root + DISK_DESCRIPTION_FILE_NAME));
    DiskDescriptionFinding finding;
    if (!line.empty()) {
        finding.found =
            description_to_internal(line, DISK_COMMENT_SIZE - 1, finding.comment, finding.refused)
                ? DiskDescription::TAKEN
                : DiskDescription::REFUSED;
    }
    return finding;
}

void note_file_to_hash(const char* dir, const FileRecord& record, const DosFindData& entry,
                       ScanFindings& findings) {
    findings.files_to_hash.push_back(
        {record.disk_id, record.dir_path, record.name, record.size, record.date, 0});
    // The folder without its drive letter and colon: a path on the drive.
    findings.places_to_hash.push_back(
        {std::string(dir + 2) + "\\" + record.name, entry.first_cluster, entry.size});
}

void hash_noted_files(const ScanMedium& medium, ScanFindings& findings) {
    PendingHashes& hashing = findings.hashing;
    if (hashing.job) {
        finish_hashing(std::move(hashing.job));
    }
    hashing.files = std::move(findings.files_to_hash);
    std::vector<FileToHash> places = std::move(findings.places_to_hash);
    findings.files_to_hash.clear();
    findings.places_to_hash.clear();
    // A drive that cannot be read at all costs the disk its hashes, whatever it answered.
    run_disk_operation(
        [&] {
            select_logical_drive();
            hashing.job = start_hashing_drive_files(medium.drive, places);
        },
        Busy::HIDDEN);
}

void collect_file_hashes(ScanFindings& findings) {
    PendingHashes& hashing = findings.hashing;
    std::vector<std::optional<uint64_t>> hashes(hashing.files.size());
    if (hashing.job) {
        hashes = finish_hashing(std::move(hashing.job));
    }
    for (size_t i = 0; i < hashing.files.size(); ++i) {
        ContentHash& file = hashing.files[i];
        if (hashes[i]) {
            file.hash = *hashes[i];
            findings.hashes.push_back(std::move(file));
        } else {
            findings.unhashed.push_back(file.dir_path + file.name);
        }
    }
    hashing.files.clear();
}
