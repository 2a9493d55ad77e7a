// The image file as a sector device: whole sectors in and out at their offsets, its size,
// the failures past its end, and the write protection of an image with no write permission.
#include "platform/disk/medium/sector_device.h"
#include "support/fat_tools.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr uint64_t IMAGE_SECTORS = 4;

// The image holds four sectors of one repeated letter each, 'a' to 'd', so any byte read back
// tells which sector it came from.
struct ImageFixture : ::testing::Test {
    ScratchDir scratch;
    std::string image = scratch.path + "sectors.img";
    void SetUp() override {
        std::string bytes;
        for (uint64_t sector = 0; sector < IMAGE_SECTORS; ++sector) {
            bytes.append(SECTOR_DEVICE_UNIT, static_cast<char>('a' + sector));
        }
        write_host_bytes(image, bytes);
    }
    // The ASSERT macros return from the function they stand in, so this helper has to return void.
    static void write_host_bytes(const std::string& path, const std::string& bytes) {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
    }
};

TEST_F(ImageFixture, ReadsAndWritesWholeSectorsAtTheirOffsets) {
    // It starts at -1 so that the 0 expected below can only have been set by the open.
    int error = -1;
    auto device = open_sector_device(image, true, error);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(device->writable());
    EXPECT_EQ(device->size(), IMAGE_SECTORS * SECTOR_DEVICE_UNIT);

    // Two units from offset one unit cover sectors 1 and 2, so the first byte is 'b' and the last
    // is 'c'.
    std::vector<uint8_t> two(2 * SECTOR_DEVICE_UNIT);
    ASSERT_TRUE(device->read(SECTOR_DEVICE_UNIT, two));
    EXPECT_EQ(two.front(), 'b');
    EXPECT_EQ(two.back(), 'c');

    std::vector<uint8_t> written(SECTOR_DEVICE_UNIT, 'z');
    ASSERT_TRUE(device->write(3 * SECTOR_DEVICE_UNIT, written));
    // The file is read while the device is still open, so the write must already be visible to
    // other readers. The 'c' just before the offset and the unchanged size show that nothing but
    // sector 3 was touched.
    std::string after = read_host_file(image);
    ASSERT_EQ(after.size(), IMAGE_SECTORS * SECTOR_DEVICE_UNIT);
    EXPECT_EQ(after[3 * SECTOR_DEVICE_UNIT - 1], 'c');
    EXPECT_EQ(after[3 * SECTOR_DEVICE_UNIT], 'z');
    EXPECT_EQ(after.back(), 'z');
}

TEST_F(ImageFixture, ASectorPastTheEndFailsWithACause) {
    int error = 0;
    auto device = open_sector_device(image, false, error);
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->writable());
    std::vector<uint8_t> sector(SECTOR_DEVICE_UNIT);
    // Sectors 0 to 3 exist, so an offset of four units is the first one past the end.
    EXPECT_FALSE(device->read(IMAGE_SECTORS * SECTOR_DEVICE_UNIT, sector));
    EXPECT_FALSE(device->last_failure().empty());
    // A device opened to read refuses writes.
    EXPECT_FALSE(device->write(0, sector));
    EXPECT_FALSE(device->last_failure().empty());
}

TEST_F(ImageFixture, ReopensForWritingUnlessTheImageHasNoWritePermission) {
    int error = 0;
    auto device = open_sector_device(image, false, error);
    ASSERT_NE(device, nullptr);
    // Reopening gives a second device and leaves the first in place, which is asked again below.
    auto writable = device->reopen_for_writing(error);
    ASSERT_NE(writable, nullptr);
    EXPECT_TRUE(writable->writable());
    std::vector<uint8_t> sector(SECTOR_DEVICE_UNIT, 'q');
    EXPECT_TRUE(writable->write(0, sector));
    EXPECT_EQ(read_host_file(image).front(), 'q');

    // The host checks permission when a file is opened, so the new mode matters to the next
    // reopening and not to the device already open for writing.
    ASSERT_EQ(::chmod(image.c_str(), 0444), 0);
    EXPECT_EQ(device->reopen_for_writing(error), nullptr);
    EXPECT_EQ(error, EACCES);
}

TEST(SectorDevice, AMissingImageGivesTheHostError) {
    int error = 0;
    EXPECT_EQ(open_sector_device("/nonexistent/sectors.img", false, error), nullptr);
    EXPECT_EQ(error, ENOENT);
}

} // namespace
