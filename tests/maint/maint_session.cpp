#include "maint/maint_session.h"

#include "catalog/long_names.h"

#include "maint/work_files.h"

#include "catalog/catalogue_lock.h"
#include "catalog/content_hashes.h"
#include "catalog/data_paths.h"
#include "catalog/records.h"
#include "maint/disk_sort.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"
#include "support/record_builders.h"

#include <cstring>
#include <filesystem>
#include <fstream>

void MaintSession::TearDown() {
    set_free_bytes_for_tests(-1);
    BrowseSession::TearDown();
}

void MaintSession::add_program(const char* description, const char* command,
                               uint16_t deleted) const {
    std::ofstream out(home + "QM_PROGS.DAT", std::ios::binary | std::ios::app);
    out << program_bytes({.description = description, .command = command, .deleted = deleted});
}

std::vector<std::string> MaintSession::records_of(const std::string& name,
                                                  uint32_t record_size) const {
    std::string bytes = read_home_file(name);
    std::vector<std::string> records;
    // A tail shorter than a record is dropped: with 133-byte records, 276 bytes give records at 0
    // and 133 and leave out the last 10.
    for (size_t at = 0; at + record_size <= bytes.size(); at += record_size) {
        records.push_back(bytes.substr(at, record_size));
    }
    return records;
}

std::vector<std::string> MaintSession::file_disk_ids() const {
    std::vector<std::string> ids;
    for (const std::string& record : records_of("QM_FILES.DAT", FILE_RECORD_SIZE)) {
        // Takes the text from the key's offset up to its first zero byte.
        ids.emplace_back(record.c_str() + FILE_DISK_ID);
    }
    return ids;
}

std::vector<std::string> MaintSession::disk_ids() const {
    std::vector<std::string> ids;
    for (const std::string& record : records_of("QM_DISKS.DAT", DISK_RECORD_SIZE)) {
        ids.emplace_back(record.c_str() + DISK_ID);
    }
    return ids;
}

std::vector<std::string> MaintSession::stray_files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home)) {
        std::string name = entry.path().filename().string();
        if (name != "QM_DISKS.DAT" && name != "QM_FILES.DAT" && name != "QM_PROGS.DAT" &&
            name != HASHES_FILE_NAME && name != SOURCES_FILE_NAME && name != LOCK_FILE_NAME &&
            name != NAMES_SIDE.name && name != VOLUMES_SIDE.name) {
            names.push_back(name);
        }
    }
    return names;
}

void MaintSession::remove_work_files() const {
    for (const std::string& name : stray_files()) {
        // The names are checked first, because the clean-up below removes the evidence.
        EXPECT_TRUE(name.size() == 8u || name == WORK_LIST_NAME) << name;
    }
    delete_left_work_files(home.c_str());
    EXPECT_EQ(stray_files(), std::vector<std::string>{});
}

bool MaintSession::sort_on_disk(const char* name, uint32_t record_size, uint32_t key_offset,
                                uint32_t block_size, uint64_t free_bytes) const {
    DiskSort sort;
    if (!sort_allocate(sort, record_size, key_offset, block_size)) {
        return false;
    }
    try {
        if (sort_begin(sort, home.c_str(), name, free_bytes) != SortStart::STARTED) {
            return true;
        }
        while (!sort_next_pass(sort)) {
        }
        return true;
    } catch (const DiskOperationAbandoned&) {
        return false;
    }
}
