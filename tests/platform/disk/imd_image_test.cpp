// ImageDisk files written from images made by mkfs.fat and mtools decode back to the same
// bytes in logical sector order, whatever the order of tracks and sector numbers; sectors
// the dump lacks or holds with a data error never read; damaged files decode to nothing.
#include "platform/disk/image/imd_image.h"
#include "support/fat_tools.h"
#include "support/imd_writer.h"

#include <gtest/gtest.h>

namespace {

constexpr size_t SECTOR = 512;
constexpr size_t LIMIT = 4 * 1024 * 1024;

std::span<const uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A diskette of the given size with a few files on it, as raw bytes.
std::string sample_raw(int kilobytes) {
    ScratchDir scratch;
    std::string image = scratch.path + "disk.img";
    make_fat_image(image, kilobytes, 12);
    make_host_file(scratch.path + "BIG.BIN", 50000, "1994-03-01 10:20");
    make_host_file(scratch.path + "SMALL.TXT", 700, "1991-07-15 08:05");
    mtools("mcopy -m", image, shell_quote(scratch.path + "BIG.BIN") + " ::BIG.BIN");
    mtools("mcopy -m", image, shell_quote(scratch.path + "SMALL.TXT") + " ::SMALL.TXT");
    return read_host_file(image);
}

std::string decoded_bytes(const MemoryImage& image) {
    return {image.bytes.begin(), image.bytes.end()};
}

bool sector_reads(const MemoryImage& image, uint32_t sector) {
    std::vector<uint8_t> out(SECTOR);
    return memory_image_read(image, uint64_t{sector} * SECTOR, out);
}

struct LayoutCase {
    const char* name;
    int kilobytes;
    ImdLayout layout;
};

TEST(ImdImage, DecodesToTheRawImageInLogicalOrder) {
    const LayoutCase cases[] = {
        {"360K in order", 360, {}},
        {"360K interleaved", 360, {.interleaved = true}},
        {"360K sides one after the other", 360, {.side_by_side = true}},
        {"360K with cylinder and head maps", 360, {.sector_maps = true}},
        {"1440K numbered from 0", 1440, {.sectors_per_track = 18, .first_number = 0}},
        {"1440K, 1024-byte sectors", 1440, {.sectors_per_track = 9, .size_code = 3}},
        {"160K one side", 160, {.heads = 1, .sectors_per_track = 8, .interleaved = true}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::string raw = sample_raw(test.kilobytes);
        ImdWritten written = imd_from_raw(raw, test.layout);
        EXPECT_GT(written.compressed, 0); // the empty sectors are stored as one fill byte
        EXPECT_LT(written.file.size(), raw.size());
        auto image = imd_decode(bytes_of(written.file), LIMIT);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(decoded_bytes(*image), raw);
        for (uint32_t sector = 0; sector < raw.size() / SECTOR; ++sector) {
            ASSERT_TRUE(sector_reads(*image, sector)) << sector;
        }
    }
}

TEST(ImdImage, SectorsWithoutGoodDataNeverRead) {
    std::string raw = sample_raw(360);
    ImdLayout layout;
    layout.records = {{30, IMD_UNAVAILABLE},
                      {31, IMD_DATA_ERROR},
                      {32, IMD_COMPRESSED_ERROR},
                      {33, IMD_DELETED},
                      {34, IMD_COMPRESSED_DELETED}};
    layout.left_out = {40};
    layout.tracks_left_out = {7}; // sectors 63 to 71
    ImdWritten written = imd_from_raw(raw, layout);
    auto image = imd_decode(bytes_of(written.file), LIMIT);
    ASSERT_TRUE(image.has_value());
    std::set<uint32_t> unreadable = {30, 31, 32, 40};
    for (uint32_t sector = 63; sector <= 71; ++sector) {
        unreadable.insert(sector);
    }
    for (uint32_t sector = 0; sector < raw.size() / SECTOR; ++sector) {
        EXPECT_EQ(sector_reads(*image, sector), unreadable.count(sector) == 0) << sector;
    }
    // A deleted-data mark does not spoil the data; a compressed one holds its fill byte.
    EXPECT_EQ(decoded_bytes(*image).substr(33 * SECTOR, SECTOR), raw.substr(33 * SECTOR, SECTOR));
    EXPECT_EQ(image->bytes[34 * SECTOR + 100], static_cast<uint8_t>(raw[34 * SECTOR]));
    // A read spanning a bad sector fails as a whole.
    std::vector<uint8_t> span(4 * SECTOR);
    EXPECT_FALSE(memory_image_read(*image, 28 * SECTOR, span));
    EXPECT_TRUE(memory_image_read(*image, 24 * SECTOR, span));
    EXPECT_FALSE(memory_image_read(*image, raw.size() - SECTOR, span)); // past the end
}

// The first track's header starts right after the 1Ah that ends the text header.
size_t first_track(const std::string& file) {
    return file.find('\x1A') + 1;
}

TEST(ImdImage, DamagedFilesDecodeToNothing) {
    std::string raw = sample_raw(360);
    std::string good = imd_from_raw(raw, {}).file;
    size_t track = first_track(good);
    struct Damage {
        const char* name;
        std::string file;
        size_t limit;
    };
    auto patched = [&](size_t at, char value) {
        std::string file = good;
        file[at] = value;
        return file;
    };
    // Track 0 written again, and track 0 written with other sector sizes, each after a
    // dump that lacks only track 0 and decodes when its own track 0 follows.
    std::string blank = imd_from_raw(std::string(raw.size(), '\0'), {}).file;
    std::string blank_track = blank.substr(track, 5 + 9 + 9 * 2);
    std::string twice = blank + blank_track;
    std::string without_track0 = imd_from_raw(raw, {.tracks_left_out = {0}}).file;
    std::string small_track = imd_from_raw(std::string(18 * 256, 'x'),
                                           {.heads = 1, .sectors_per_track = 18, .size_code = 1})
                                  .file.substr(track);
    ASSERT_TRUE(imd_decode(bytes_of(blank), LIMIT).has_value());
    ASSERT_TRUE(imd_decode(bytes_of(without_track0 + blank_track), LIMIT).has_value());
    std::string mixed = without_track0 + small_track;
    const Damage cases[] = {
        {"no header end", good.substr(0, track - 1), LIMIT},
        {"not an ImageDisk file", "IMX" + good.substr(3), LIMIT},
        {"cut inside a track", good.substr(0, good.size() - 100), LIMIT},
        {"cut inside a track header", good.substr(0, track + 3), LIMIT},
        {"unknown mode", patched(track, 6), LIMIT},
        {"unknown head", patched(track + 2, 2), LIMIT},
        {"unknown size code", patched(track + 4, 7), LIMIT},
        {"unknown record type", patched(track + 5 + 9, 9), LIMIT},
        {"sector number twice", patched(track + 6, 1), LIMIT},
        {"track twice", twice, LIMIT},
        {"sector sizes mixed", mixed, LIMIT},
        {"sectors of 256 bytes", imd_from_raw(raw, {.sectors_per_track = 18, .size_code = 1}).file,
         LIMIT},
        {"no sector at all", good.substr(0, track), LIMIT},
        {"larger than the limit", good, raw.size() - SECTOR},
    };
    for (const auto& damage : cases) {
        SCOPED_TRACE(damage.name);
        EXPECT_FALSE(imd_decode(bytes_of(damage.file), damage.limit).has_value());
    }
    EXPECT_TRUE(imd_decode(bytes_of(good), raw.size()).has_value()); // the limit is inclusive
}

} // namespace
