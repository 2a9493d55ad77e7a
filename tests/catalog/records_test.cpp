/*
 * Pins down the byte layout of disk and file records and the comparison of disk IDs. Records are
 * encoded into raw buffers and read at fixed offsets, so a moved or resized field shows up even if
 * encoding and decoding still agree with each other. Data files already written depend on these
 * offsets.
 */
#include "catalog/records.h"
#include "platform/base/little_endian.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint16_t at16(const uint8_t* p, int offset) {
    return load_16(p + offset);
}

// Puts the low word first: the bytes 04 03 02 01 give the words 0x0304 and 0x0102, and together
// 0x01020304.
uint32_t at32(const uint8_t* p, int offset) {
    return static_cast<uint32_t>(at16(p, offset)) |
           (static_cast<uint32_t>(at16(p, offset + 2)) << 16);
}

TEST(Records, DiskRecordFieldsLieAtTheirOffsets) {
    DiskRecord disk{};
    disk.deleted = 1;
    copy_text_field(disk.disk_id, "AB12", DISK_ID_SIZE);
    disk.capacity_kb = 1440;
    disk.free_bytes = 0x01020304;
    copy_text_field(disk.comment, "Games \x89", DISK_COMMENT_SIZE);
    uint8_t raw[DISK_RECORD_SIZE];
    // The filler is not zero, so a NUL found behind a text must have been written by the encoder
    // and was not there by chance.
    std::memset(raw, 0xEE, sizeof raw);
    encode_disk_record(disk, raw);
    EXPECT_EQ(at16(raw, 0), 1);
    // Five bytes are compared to include the NUL. The ID takes bytes 2 to 6, which puts the
    // capacity at the odd offset 7.
    EXPECT_EQ(std::memcmp(raw + 2, "AB12\0", 5), 0);
    EXPECT_EQ(at16(raw, 7), 1440);
    EXPECT_EQ(at32(raw, 9), 0x01020304u);
    // The byte 0x89 lies outside ASCII and has to pass through unchanged.
    EXPECT_EQ(std::memcmp(raw + 13, "Games \x89\0", 8), 0);

    DiskRecord back{};
    decode_disk_record(raw, back);
    EXPECT_STREQ(back.disk_id, "AB12");
    EXPECT_EQ(back.capacity_kb, 1440);
    EXPECT_EQ(back.free_bytes, 0x01020304u);
    EXPECT_STREQ(back.comment, "Games \x89");
}

TEST(Records, FileRecordFieldsLieAtTheirOffsets) {
    FileRecord file{};
    copy_text_field(file.name, "README.TXT", FILE_NAME_SIZE);
    file.size = 123456;
    // A DOS date keeps the years since 1980 in the top seven bits, then four bits of month and
    // five of day: 14 * 512 + 7 * 32 + 15 = 7407 for 15 July 1994.
    file.date = static_cast<uint16_t>(((1994 - 1980) << 9) | (7 << 5) | 15);
    copy_text_field(file.disk_id, "X1", DISK_ID_SIZE);
    copy_text_field(file.dir_path, "\\DOCS\\OLD\\", DIR_PATH_SIZE);
    copy_text_field(file.comment, "note", FILE_COMMENT_SIZE);
    uint8_t raw[FILE_RECORD_SIZE];
    encode_file_record(file, raw);
    EXPECT_EQ(at16(raw, 0), 0);
    // Each offset is the one before plus the field's length: the name takes 13 bytes from 2, the
    // size 4 from 15, the date 2 from 19, the disk ID 5 from 21 and the path 65 from 26, which
    // brings the comment to 91.
    EXPECT_STREQ(reinterpret_cast<const char*>(raw + 2), "README.TXT");
    EXPECT_EQ(at32(raw, 15), 123456u);
    EXPECT_EQ(at16(raw, 19), file.date);
    EXPECT_STREQ(reinterpret_cast<const char*>(raw + 21), "X1");
    EXPECT_STREQ(reinterpret_cast<const char*>(raw + 26), "\\DOCS\\OLD\\");
    EXPECT_STREQ(reinterpret_cast<const char*>(raw + 91), "note");
}

TEST(Records, TextWithoutItsNulIsCutInsideTheField) {
    uint8_t raw[FILE_RECORD_SIZE];
    // With a Z in each byte no field has an end of its own, so the decoder must set the last byte
    // of a text to NUL; otherwise strlen would run on into the next field.
    std::memset(raw, 'Z', sizeof raw);
    FileRecord file{};
    decode_file_record(raw, file);
    EXPECT_EQ(std::strlen(file.name), FILE_NAME_SIZE - 1u);
    EXPECT_EQ(std::strlen(file.dir_path), DIR_PATH_SIZE - 1u);
    EXPECT_EQ(std::strlen(file.comment), FILE_COMMENT_SIZE - 1u);
    EXPECT_EQ(file.deleted, 0x5A5A); // nonzero: a reader treats it as deleted
}

TEST(Records, DiskIdsCompareWithoutCase) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // An ID that is only the beginning of another is not equal to it, and two empty IDs are equal.
    const Case cases[] = {{"ab12", "AB12", true},
                          {"AB1", "AB12", false},
                          {"", "", true},
                          {"Z9", "z9", true},
                          {"A", "B", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(disk_ids_equal(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    }
}

} // namespace
