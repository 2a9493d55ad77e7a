#include "archive/archive_tools.h"
#include "archive_headers/archive_reader.h"
#include "archive_headers/member_row.h"
#include "platform/base/little_endian.h"
#include "support/fat_tools.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Only the low 16 bits are kept: 0x12345 gives the bytes 45 23.
std::string le16(uint32_t value) {
    std::string bytes(2, '\0');
    store_16(reinterpret_cast<uint8_t*>(bytes.data()), static_cast<uint16_t>(value));
    return bytes;
}

std::string le32(uint32_t value) {
    std::string bytes(4, '\0');
    store_32(reinterpret_cast<uint8_t*>(bytes.data()), value);
    return bytes;
}

// A DOS date: 13 years after 1980 in the top seven bits, month 1 in the next four, day 1 in the
// last five, so 0x1A00 + 0x20 + 1.
const uint16_t JAN_1_93 = 0x1A21;

// With the default name_length_field the header tells the true length of the name. Any other value
// is written as given, which lets a header claim a name longer than the file. The packed size
// stands at offset 18 and the name at 30; the 2 GB case below cuts the header at 18 to put in its
// own sizes.
std::string zip_member(const std::string& name, uint32_t packed, uint32_t normal,
                       uint32_t name_length_field = 0xFFFFFFFF) {
    uint32_t length = name_length_field == 0xFFFFFFFF ? name.size() : name_length_field;
    return "PK\x03\x04" + std::string(8, '\0') + le16(JAN_1_93) + le32(0) + le32(packed) +
           le32(normal) + le16(length) + le16(0) + name + std::string(packed, 'z');
}
const std::string ZIP_CENTRAL = std::string("PK\x01\x02") + std::string(42, '\0');
const std::string ZIP_END = std::string("PK\x05\x06") + std::string(18, '\0');

// An ARJ header with a fixed part of `fixed` bytes (30 in older archivers; 34 when the
// member continues from the previous volume) and DOS host.
std::string arj_header(uint8_t fixed, const std::string& name, uint32_t packed) {
    // `fixed` must be at least 20, since the sizes are written up to that offset. The first byte
    // tells where the name begins. After the name come its closing zero and an empty comment, so
    // "TWO" with a fixed part of 30 makes a basic header of 35 bytes.
    std::string basic(fixed, '\0');
    basic[0] = static_cast<char>(fixed);
    basic.replace(10, 2, le16(JAN_1_93));
    basic.replace(12, 4, le32(packed));
    basic.replace(16, 4, le32(packed * 2));
    basic += name + '\0' + '\0';
    return "\x60\xEA" + le16(basic.size()) + basic + le32(0) + le16(0) + std::string(packed, 'a');
}
// A header size of zero closes the list of members.
const std::string ARJ_END = std::string("\x60\xEA") + le16(0);

std::string pak_member(uint8_t method, const std::string& name, uint32_t packed, uint32_t normal) {
    std::string header = std::string("\x1A") + static_cast<char>(method);
    std::string field = name;
    // The field is always 13 bytes: a shorter name is filled with zeros, a longer one is cut and
    // then has no closing zero.
    field.resize(13, '\0');
    return header + field + le32(packed) + le16(JAN_1_93) + le16(0) + le16(0) + le32(normal) +
           std::string(packed, 'p');
}
// The length is given because the second byte is zero, where a plain C string would end.
const std::string PAK_END = std::string("\x1A\x00", 2);

std::string lzh_member(const std::string& method, const std::string& name, uint32_t packed) {
    std::string body = method + le32(packed) + le32(packed * 4) + le16(0) + le16(JAN_1_93) +
                       '\x20' + '\0' + static_cast<char>(name.size()) + name + le16(0);
    // The first byte counts the body alone, without itself and the checksum byte: 22 bytes and the
    // name, so 27 for "A.TXT". One byte has to hold it, which limits the name.
    return static_cast<char>(body.size()) + std::string(1, '\0') + body + std::string(packed, 'l');
}

// `names` holds the expected row names in order. It is empty in every case that expects an error,
// so a failed read must give no rows, even when good members came before the fault.
struct EdgeCase {
    const char* what;
    ArchiveFormat format;
    std::string bytes;
    ArchiveError error;
    std::vector<std::string> names;
};

TEST(ArchiveEdges, EachFormatChecksItsSignaturesAndEndsWhereItShould) {
    std::string zoo = make_zoo({{"A.TXT", "aaaa", 8, JAN_1_93}});
    std::string zoo_bad_tag = zoo;
    zoo_bad_tag[20] = 'X';
    std::string zoo_bad_type = zoo;
    zoo_bad_type[34 + 4] = 1;
    const EdgeCase cases[] = {
        {"zip opening with its central directory",
         ArchiveFormat::ZIP,
         ZIP_CENTRAL + ZIP_END,
         ArchiveError::OK,
         {}},
        {"zip of neither signature",
         ArchiveFormat::ZIP,
         "MZ\x90\x00" + std::string(40, '\0'),
         ArchiveError::NOT_ZIP,
         {}},
        {"empty zip", ArchiveFormat::ZIP, ZIP_END, ArchiveError::NOT_ZIP, {}},
        {"zip name of 201 bytes",
         ArchiveFormat::ZIP,
         zip_member(std::string(201, 'n'), 0, 0) + ZIP_CENTRAL,
         ArchiveError::NOT_ZIP,
         {}},
        {"zip name of 200 bytes",
         ArchiveFormat::ZIP,
         zip_member(std::string(200, 'n') + "", 0, 0) + ZIP_CENTRAL,
         ArchiveError::OK,
         {"nnnnnnnn"}},
        {"zip name longer than the file",
         ArchiveFormat::ZIP,
         zip_member("A", 0, 0, 150),
         ArchiveError::NOT_ZIP,
         {}},
        {"zip cut after a member",
         ArchiveFormat::ZIP,
         zip_member("A.TXT", 3, 9),
         ArchiveError::NOT_ZIP,
         {}},
        {"zip data reaching past 2 GB",
         ArchiveFormat::ZIP,
         zip_member("A", 0, 0).substr(0, 18) + le32(0x7FFFFFF0) + le32(0) + le16(1) + le16(0) + "A",
         ArchiveError::SEEK_FAILED,
         {}},
        {"arj without 60 EA",
         ArchiveFormat::ARJ,
         "\x60\xEB" + arj_header(30, "A", 0).substr(2),
         ArchiveError::NOT_ARJ,
         {}},
        {"arj with no files",
         ArchiveFormat::ARJ,
         arj_header(30, "MAIN.ARJ", 0) + ARJ_END,
         ArchiveError::OK,
         {}},
        {"arj of older archivers",
         ArchiveFormat::ARJ,
         arj_header(30, "MAIN.ARJ", 0) + arj_header(30, "DIR/ONE.TXT", 5) +
             arj_header(30, "TWO", 1) + ARJ_END,
         ArchiveError::OK,
         {"one     .txt", "two     "}},
        // The first header of a continuation volume carries the extended file position:
        // its name lies four bytes further on; the next header is a plain one again.
        {"arj continuation volume",
         ArchiveFormat::ARJ_VOLUME,
         arj_header(30, "MAIN.A01", 0) + arj_header(34, "PART.BIN", 7) +
             arj_header(30, "NEXT.TXT", 2) + ARJ_END,
         ArchiveError::OK,
         {"part    .bin", "next    .txt"}},
        {"arj header larger than arj writes",
         ArchiveFormat::ARJ,
         arj_header(30, "MAIN.ARJ", 0) + "\x60\xEA" + le16(2601) + std::string(2700, 'x'),
         ArchiveError::NOT_ARJ,
         {}},
        {"arj name field past its header",
         ArchiveFormat::ARJ,
         arj_header(30, "MAIN.ARJ", 0) + arj_header(200, "", 0).substr(0, 4) + "\xF0" +
             std::string(201, 'x') + le32(0) + le16(0) + ARJ_END,
         ArchiveError::NOT_ARJ,
         {}},
        {"arj cut inside a header",
         ArchiveFormat::ARJ,
         arj_header(30, "MAIN.ARJ", 0) + arj_header(30, "A.TXT", 0).substr(0, 20),
         ArchiveError::NOT_ARJ,
         {}},
        {"pak without 1A",
         ArchiveFormat::PAK,
         "\x1B" + pak_member(2, "A", 0, 0).substr(1) + PAK_END,
         ArchiveError::NOT_PAK,
         {}},
        {"empty pak file", ArchiveFormat::PAK, "", ArchiveError::NOT_PAK, {}},
        {"pak method 0 ends the list",
         ArchiveFormat::PAK,
         pak_member(2, "A.TXT", 4, 8) + PAK_END + pak_member(2, "B.TXT", 4, 8),
         ArchiveError::OK,
         {"a       .txt"}},
        {"pak cut inside a header",
         ArchiveFormat::PAK,
         pak_member(2, "A.TXT", 4, 8) + pak_member(2, "B.TXT", 4, 8).substr(0, 20),
         ArchiveError::OK,
         {"a       .txt"}},
        {"pak without its end marker",
         ArchiveFormat::PAK,
         pak_member(8, "A.TXT", 4, 8),
         ArchiveError::OK,
         {"a       .txt"}},
        {"pak name filling its field",
         ArchiveFormat::PAK,
         pak_member(2, "ABCDEFGHIJKLMNOP", 0, 0).replace(14, 1, "Q") + PAK_END,
         ArchiveError::OK,
         {"abcdefgh"}},
        {"lzh without -lh",
         ArchiveFormat::LZH,
         lzh_member("-lz5-", "A.TXT", 3) + '\0',
         ArchiveError::NOT_LZH,
         {}},
        {"lzh ending in garbage",
         ArchiveFormat::LZH,
         lzh_member("-lh5-", "A.TXT", 3) + lzh_member("-xx0-", "B.TXT", 3),
         ArchiveError::OK,
         {"a       .txt"}},
        {"lzh ending in a short header",
         ArchiveFormat::LZH,
         lzh_member("-lh0-", "A.TXT", 3) + lzh_member("-lh0-", "B.TXT", 3).substr(0, 12),
         ArchiveError::OK,
         {"a       .txt"}},
        {"lzh small members after each other",
         ArchiveFormat::LZH,
         lzh_member("-lh0-", "A", 0) + lzh_member("-lh0-", "B", 0) + '\0',
         ArchiveError::OK,
         {"a       ", "b       "}},
        {"lzh name longer than the first read",
         ArchiveFormat::LZH,
         lzh_member("-lh5-", "ABCDEFGHIJKLMNOPQRSTUVWXYZ.TEXT", 1) + '\0',
         ArchiveError::OK,
         {"abcdefgh.tex"}},
        {"lzh levels 2 and 3 after each other",
         ArchiveFormat::LZH,
         lzh_later_level_member(2, "A.TXT", 3) + lzh_later_level_member(3, "LONGNAME.TEXT", 2) +
             '\0',
         ArchiveError::OK,
         {"a       .txt", "longname.tex"}},
        {"lzh level 2 cut inside its first header",
         ArchiveFormat::LZH,
         lzh_later_level_member(2, "A.TXT", 3).substr(0, 20),
         ArchiveError::NOT_LZH,
         {}},
        {"lzh level 2 cut inside a later header",
         ArchiveFormat::LZH,
         lzh_later_level_member(2, "A.TXT", 3) +
             lzh_later_level_member(2, "B.TXT", 3).substr(0, 24),
         ArchiveError::OK,
         {"a       .txt"}},
        {"lzh level 3 without its word size of 4",
         ArchiveFormat::LZH,
         lzh_later_level_member(3, "A.TXT", 3).replace(0, 2, le16(2)),
         ArchiveError::NOT_LZH,
         {}},
        // The header says it ends before its name's extended header: the name is not taken
        // from beyond it, and the next header is looked for where the size says.
        {"lzh level 2 extended headers reaching past the header",
         ArchiveFormat::LZH,
         lzh_later_level_member(2, "A.TXT", 0, 26 + 7) + '\0',
         ArchiveError::OK,
         {"        "}},
        {"zoo with a wrong archive tag",
         ArchiveFormat::ZOO,
         zoo_bad_tag,
         ArchiveError::NOT_ZOO,
         {}},
        {"zoo entry of another type", ArchiveFormat::ZOO, zoo_bad_type, ArchiveError::NOT_ZOO, {}},
        {"zoo cut inside the closing entry",
         ArchiveFormat::ZOO,
         zoo.substr(0, zoo.size() - 10),
         ArchiveError::OK,
         {"a       .txt"}},
        {"zoo cut inside the archive header",
         ArchiveFormat::ZOO,
         zoo.substr(0, 26),
         ArchiveError::NOT_ZOO,
         {}},
    };
    ScratchDir scratch;
    for (const EdgeCase& c : cases) {
        std::string path = scratch.path + "edge";
        write_file(path, c.bytes);
        std::vector<ArchiveEntry> rows;
        EXPECT_EQ(read_archive_members(path.c_str(), c.format, rows), c.error) << c.what;
        std::vector<std::string> names;
        for (const ArchiveEntry& row : rows) {
            names.push_back(row.name);
        }
        EXPECT_EQ(names, c.names) << c.what;
    }
}

TEST(ArchiveEdges, TheEightHundredTenthMemberEndsTheReading) {
    ScratchDir scratch;
    std::string path = scratch.path + "many.pak";
    for (int count : {809, 810}) {
        std::string bytes;
        for (int i = 0; i < count; ++i) {
            bytes += pak_member(2, "M" + std::to_string(i), 0, 0);
        }
        write_file(path, bytes + PAK_END);
        std::vector<ArchiveEntry> rows;
        ArchiveError error = read_archive_members(path.c_str(), ArchiveFormat::PAK, rows);
        if (count == 809) {
            EXPECT_EQ(error, ArchiveError::OK);
            ASSERT_EQ(rows.size(), 809u);
            EXPECT_STREQ(rows.back().name, "m808    ");
        } else {
            EXPECT_EQ(error, ArchiveError::NO_MEMORY);
            EXPECT_TRUE(rows.empty());
        }
    }
}

TEST(ArchiveEdges, AMissingFileIsADiskErrorLeftToTheCaller) {
    std::vector<ArchiveEntry> rows;
    EXPECT_EQ(read_archive_members("/nonexistent/folder/A.ZIP", ArchiveFormat::ZIP, rows),
              ArchiveError::DISK_ERROR);
}

TEST(MemberRow, SizesRatioDateAndName) {
    struct Case {
        const char* name;
        int32_t packed;
        int32_t normal;
        uint16_t date;
        const char* row_name;
        const char* ratio;
        const char* date_text;
    };
    const Case cases[] = {
        {"README.TXT", 250, 1000, 0x1A21, "readme  .txt", "75%", "01-01-93"},
        {"dir/sub/name.ext", 0, 0, 0x1681, "name    .ext", "???", "04-01-91"},
        {"EQUAL", 10, 10, 0, "equal   ", "0%", "00-00-80"},
        {"GROWN.BIN", 11, 10, 0, "grown   .bin", "???", "00-00-80"},
        {"TINY", 10, 1000, 0, "tiny    ", "99%", "00-00-80"},
        {"ALL.GONE", 9, 1000, 0, "all     .gon", "???", "00-00-80"},
        {"a\\b\\LONGERNAME.HTML", 999999999, 999999999, 0, "longerna.htm", "0%", "00-00-80"},
        {"folder/sub/", -16, 1000, 0, "sub     ", "???", "00-00-80"},
        {".profile", 0, 5, 0, "        .pro", "???", "00-00-80"},
    };
    for (const Case& c : cases) {
        ArchiveEntry row = make_member_row({c.name, c.packed, c.normal, c.date});
        EXPECT_STREQ(row.name, c.row_name) << c.name;
        EXPECT_STREQ(row.ratio_text, c.ratio) << c.name;
        EXPECT_STREQ(row.date_text, c.date_text) << c.name;
        EXPECT_EQ(row.packed_size_text, std::to_string(c.packed)) << c.name;
        EXPECT_EQ(row.normal_size_text, std::to_string(c.normal)) << c.name;
    }
}

// The column has nine places, the sign included. -99999999 just fits and stays in bytes, while
// 1000000000 has ten digits and is divided by 1024. The fraction is dropped: 976562.5 becomes
// 976562k, and INT32_MAX gives 2097151k.
TEST(MemberRow, SizesTooLongForTheirColumnAreShownInKilobytes) {
    ArchiveEntry row = make_member_row({"X", INT32_MIN, INT32_MAX, 0});
    EXPECT_STREQ(row.packed_size_text, "-2097152k");
    EXPECT_STREQ(row.normal_size_text, "2097151k");
    row = make_member_row({"X", -99999999, 1000000000, 0});
    EXPECT_STREQ(row.packed_size_text, "-99999999");
    EXPECT_STREQ(row.normal_size_text, "976562k");
}

TEST(MemberRow, UnixTimesBecomeDosDates) {
    EXPECT_EQ(dos_date_of_unix_time(725882400), 0x1A21);                    // 1993-01-01 10:00
    // This is midnight UTC exactly, so a conversion by local time west of Greenwich would give the
    // 28th.
    EXPECT_EQ(dos_date_of_unix_time(951782400), (20 << 9) | (2 << 5) | 29); // 2000-02-29
    // A DOS date cannot go below 1980, so an earlier time becomes its first day, 1 January 1980.
    EXPECT_EQ(dos_date_of_unix_time(0), (1 << 5) | 1);                      // before 1980
}

} // namespace
