// The records of QM_DISKS.DAT and QM_FILES.DAT, encoded field by field, little-endian,
// and the record size of QM_PROGS.DAT.
#pragma once

#include "platform/base/little_endian.h"

#include <cstdint>
#include <cstring>
#include <string_view>

constexpr uint32_t DISK_RECORD_SIZE = 68;
constexpr uint32_t FILE_RECORD_SIZE = 133;
// The program menu's records: a deleted flag, a description and a command line.
constexpr uint32_t PROGRAM_RECORD_SIZE = 116;
constexpr int DISK_ID_SIZE = 5;
constexpr int DISK_COMMENT_SIZE = 55;
constexpr int FILE_NAME_SIZE = 13;
constexpr int DIR_PATH_SIZE = 65;
constexpr int FILE_COMMENT_SIZE = 42;

// The largest free space stored in a DiskRecord: nine digits, the most that the disk
// list's column and the disk report's column show with a blank before them. A volume with
// more free space (a host folder) is stored with this figure, so the lists, the report and
// Find place all go by the same number.
constexpr uint32_t DISK_FREE_BYTES_MAX = 999999999;
// The largest capacity the record holds, in kilobytes: larger volumes are stored with it.
constexpr uint16_t DISK_CAPACITY_KB_MAX = 0xFFFF;

// Values of the deleted word. Every reader takes any value but RECORD_IN_USE as deleted, so
// a file record that a scan has stored but no commit has made the disk's yet is seen by
// nobody, and its slot is free to take.
constexpr uint16_t RECORD_IN_USE = 0;
constexpr uint16_t RECORD_DELETED = 1;
constexpr uint16_t RECORD_UNCOMMITTED = 2;

struct DiskRecord {
    uint16_t deleted;
    char disk_id[DISK_ID_SIZE];
    uint16_t capacity_kb;
    uint32_t free_bytes;
    char comment[DISK_COMMENT_SIZE];
};

struct FileRecord {
    uint16_t deleted;
    char name[FILE_NAME_SIZE];
    uint32_t size;
    uint16_t date;
    char disk_id[DISK_ID_SIZE];
    char dir_path[DIR_PATH_SIZE];
    char comment[FILE_COMMENT_SIZE];
};

// Decoding always leaves every text NUL-terminated inside its field.
void encode_disk_record(const DiskRecord& record, uint8_t out[DISK_RECORD_SIZE]);
void decode_disk_record(const uint8_t in[DISK_RECORD_SIZE], DiskRecord& record);
void encode_file_record(const FileRecord& record, uint8_t out[FILE_RECORD_SIZE]);
void decode_file_record(const uint8_t in[FILE_RECORD_SIZE], FileRecord& record);

// Field offsets in an encoded record.
constexpr int DISK_DELETED = 0;
constexpr int DISK_ID = 2;
constexpr int DISK_CAPACITY_KB = 7;
constexpr int DISK_FREE_BYTES = 9;
constexpr int DISK_COMMENT = 13;
constexpr int FILE_DELETED = 0;
constexpr int FILE_NAME = 2;
constexpr int FILE_SIZE = 15;
constexpr int FILE_DATE = 19;
constexpr int FILE_DISK_ID = 21;
constexpr int FILE_DIR_PATH = 26;
constexpr int FILE_COMMENT = 91;

// Single fields read in place from an encoded record, for passes that test or print a
// record without decoding it. They are inline, as such passes call them a million times. A
// text field keeps all its bytes there: its text ends at the NUL, or before the field's last
// byte, where decoding cuts it.
// A text field where it lies, as decoding cuts it: up to its NUL, at most one byte short of
// the field.
inline std::string_view record_text(const uint8_t* field, int size) {
    const auto* text = reinterpret_cast<const char*>(field);
    return {text, strnlen(text, static_cast<size_t>(size - 1))};
}
inline bool disk_record_deleted(const uint8_t raw[DISK_RECORD_SIZE]) {
    return load_16(raw + DISK_DELETED) != 0;
}
inline const char* disk_record_comment(const uint8_t raw[DISK_RECORD_SIZE]) {
    return reinterpret_cast<const char*>(raw + DISK_COMMENT);
}
inline bool file_record_deleted(const uint8_t raw[FILE_RECORD_SIZE]) {
    return load_16(raw + FILE_DELETED) != 0;
}
inline const char* file_record_name(const uint8_t raw[FILE_RECORD_SIZE]) {
    return reinterpret_cast<const char*>(raw + FILE_NAME);
}
inline uint32_t file_record_size(const uint8_t raw[FILE_RECORD_SIZE]) {
    return load_32(raw + FILE_SIZE);
}
inline uint16_t file_record_date(const uint8_t raw[FILE_RECORD_SIZE]) {
    return load_16(raw + FILE_DATE);
}
inline const char* file_record_disk_id(const uint8_t raw[FILE_RECORD_SIZE]) {
    return reinterpret_cast<const char*>(raw + FILE_DISK_ID);
}
inline const char* file_record_comment(const uint8_t raw[FILE_RECORD_SIZE]) {
    return reinterpret_cast<const char*>(raw + FILE_COMMENT);
}

// Disk IDs are compared without regard to letter case.
bool disk_ids_equal(const char* a, const char* b);

// Copies text into a field of `size` bytes, cutting it so the NUL fits.
void copy_text_field(char* field, const char* text, int size);
