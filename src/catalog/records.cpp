#include "catalog/records.h"

#include "platform/base/ascii_text.h"

#include <cstring>

namespace {

// The field's bytes are stored as they are; bytes after the NUL carry no meaning.
void st_text(uint8_t* p, const char* field, int size) {
    std::memcpy(p, field, size);
}

// A field without a NUL (a damaged file) is cut at its last byte.
void ld_text(const uint8_t* p, char* field, int size) {
    std::memcpy(field, p, size);
    field[size - 1] = 0;
}

} // namespace

// The fields lie without padding: the capacity starts at byte 7, an odd offset that the struct's
// own layout does not give it, so the struct cannot be copied out whole.
void encode_disk_record(const DiskRecord& record, uint8_t out[DISK_RECORD_SIZE]) {
    store_16(out + DISK_DELETED, record.deleted);
    st_text(out + DISK_ID, record.disk_id, DISK_ID_SIZE);
    store_16(out + DISK_CAPACITY_KB, record.capacity_kb);
    store_32(out + DISK_FREE_BYTES, record.free_bytes);
    st_text(out + DISK_COMMENT, record.comment, DISK_COMMENT_SIZE);
}

void decode_disk_record(const uint8_t in[DISK_RECORD_SIZE], DiskRecord& record) {
    record.deleted = load_16(in + DISK_DELETED);
    ld_text(in + DISK_ID, record.disk_id, DISK_ID_SIZE);
    record.capacity_kb = load_16(in + DISK_CAPACITY_KB);
    record.free_bytes = load_32(in + DISK_FREE_BYTES);
    ld_text(in + DISK_COMMENT, record.comment, DISK_COMMENT_SIZE);
}

// The seven fields fill the record exactly: 2 + 13 + 4 + 2 + 5 + 65 + 42 = 133 bytes.
void encode_file_record(const FileRecord& record, uint8_t out[FILE_RECORD_SIZE]) {
    store_16(out + FILE_DELETED, record.deleted);
    st_text(out + FILE_NAME, record.name, FILE_NAME_SIZE);
    store_32(out + FILE_SIZE, record.size);
    store_16(out + FILE_DATE, record.date);
    st_text(out + FILE_DISK_ID, record.disk_id, DISK_ID_SIZE);
    st_text(out + FILE_DIR_PATH, record.dir_path, DIR_PATH_SIZE);
    st_text(out + FILE_COMMENT, record.comment, FILE_COMMENT_SIZE);
}

void decode_file_record(const uint8_t in[FILE_RECORD_SIZE], FileRecord& record) {
    record.deleted = load_16(in + FILE_DELETED);
    ld_text(in + FILE_NAME, record.name, FILE_NAME_SIZE);
    record.size = load_32(in + FILE_SIZE);
    record.date = load_16(in + FILE_DATE);
    ld_text(in + FILE_DISK_ID, record.disk_id, DISK_ID_SIZE);
    ld_text(in + FILE_DIR_PATH, record.dir_path, DIR_PATH_SIZE);
    ld_text(in + FILE_COMMENT, record.comment, FILE_COMMENT_SIZE);
}

bool disk_ids_equal(const char* a, const char* b) {
    return equal_ignoring_ascii_case(a, b);
}

void copy_text_field(char* field, const char* text, int size) {
    int length = 0;
    while (length < size - 1 && text[length]) {
        field[length] = text[length];
        ++length;
    }
    // Clears the whole rest of the field, so no older text reaches the file through st_text. With
    // size 5, "ABCDEF" becomes "ABCD" and a NUL; "AB" is followed by three NULs.
    std::memset(field + length, 0, static_cast<size_t>(size - length));
}
