// Any bytes as QM_DISKS.DAT and QM_FILES.DAT, read as the lists and the store read them: every
// whole record is decoded with its texts ending inside their fields and its numbers as
// stored, a stray tail is never taken for a record, and any bytes as the change journal are
// refused or read back as they were written.
#include "catalog/change_journal.h"
#include "catalog/data_paths.h"
#include "catalog/record_file.h"
#include "catalog/records.h"
#include "catalog/store.h"
#include "platform/base/little_endian.h"
#include "platform/disk/medium/disk_error.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const std::string& program_dir() {
    static const std::string dir = [] {
        char name[] = "/tmp/fuzz_records_XXXXXX";
        std::string made = std::string(::mkdtemp(name)) + "/";
        set_program_paths(made);
        return made;
    }();
    return dir;
}

void write_file(const std::string& path, const uint8_t* data, size_t size) {
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(data, 1, size, out);
    std::fclose(out);
}

void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

bool ends_inside(const char* field, size_t size) {
    return std::memchr(field, 0, size) != nullptr;
}

void check_disk(const uint8_t* raw) {
    DiskRecord record{};
    decode_disk_record(raw, record);
    require(ends_inside(record.disk_id, DISK_ID_SIZE) &&
            ends_inside(record.comment, DISK_COMMENT_SIZE));
    require(record.deleted == load_16(raw + DISK_DELETED) &&
            record.free_bytes == load_32(raw + DISK_FREE_BYTES));
}

void check_file(const uint8_t* raw) {
    FileRecord record{};
    decode_file_record(raw, record);
    require(ends_inside(record.name, FILE_NAME_SIZE) && ends_inside(record.disk_id, DISK_ID_SIZE) &&
            ends_inside(record.dir_path, DIR_PATH_SIZE) &&
            ends_inside(record.comment, FILE_COMMENT_SIZE));
    require(record.size == load_32(raw + FILE_SIZE) && record.date == load_16(raw + FILE_DATE));
}

// Every record the file reader hands out, and how many.
template <typename Check>
uint32_t read_all(const std::string& path, uint32_t record_size, Check check) {
    RecordFile file;
    record_file_open(file, path.c_str(), OPEN_READ, record_size);
    uint32_t count = 0;
    while (const uint8_t* raw = record_file_next(file)) {
        check(raw);
        ++count;
    }
    record_file_close(file);
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    program_dir();
    write_file(data_paths.disks, data, size);
    write_file(data_paths.files, data, size);
    try {
        require(read_all(data_paths.disks, DISK_RECORD_SIZE, check_disk) ==
                size / DISK_RECORD_SIZE);
        require(read_all(data_paths.files, FILE_RECORD_SIZE, check_file) ==
                size / FILE_RECORD_SIZE);
        // The store's lookups over the same bytes: a disk found is a record in use.
        DiskRecord found{};
        uint32_t number = find_disk_record("A", found);
        require(number == NO_RECORD || (number < size / DISK_RECORD_SIZE && found.deleted == 0));
    } catch (const DiskOperationAbandoned&) {
        std::abort(); // whole records and a stray tail are never a failure
    }
    DiskReplacement change;
    if (decode_journal(data, size, change)) {
        std::vector<uint8_t> again = encode_journal(change);
        // A journal of the earlier layout comes back in today's, naming no new records.
        constexpr size_t LAYOUT_DIGIT = 6;
        constexpr size_t NEW_COUNT_SIZE = 4;
        bool earlier = data[LAYOUT_DIGIT] == '1';
        require(earlier ? change.new_files.empty() && again.size() == size + NEW_COUNT_SIZE
                        : again.size() == size && std::memcmp(again.data(), data, size) == 0);
    }
    return 0;
}
