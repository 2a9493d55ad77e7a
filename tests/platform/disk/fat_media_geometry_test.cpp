// Diskettes of the first PC formats, whose boot sector carries no parameter block: made by
// mkfs.fat in the standard layouts, then blanked, they read as mtools reads the originals,
// take writes that fsck.fat finds clean once the block is put back, and anything else
// without a sane block stays unknown media.
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/fat/fat_boot.h"
#include "platform/host/system.h"
#include "support/byte_words.h"
#include "support/drive_walk.h"
#include "support/fat_tools.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

constexpr size_t SECTOR = 512;
// The parameter block with its extension: from the bytes per sector to the file system type.
constexpr size_t BLOCK_FIRST = BPB_BytsPerSec;
constexpr size_t BLOCK_END = 62;

struct Layout {
    const char* name;
    int kilobytes;
    const char* options; // the standard layout, given to mkfs.fat
};

const Layout LAYOUTS[] = {
    {"160K", 160, "-s 1 -r 64 -R 1 -f 2 -M 0xFE -g 1/8"},
    {"180K", 180, "-s 1 -r 64 -R 1 -f 2 -M 0xFC -g 1/9"},
    {"320K", 320, "-s 2 -r 112 -R 1 -f 2 -M 0xFF -g 2/8"},
    {"360K", 360, "-s 2 -r 112 -R 1 -f 2 -M 0xFD -g 2/9"},
};

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A layout's diskette with files, kept as made (`original`) and with its boot sector's
// parameter block blanked (`blanked`, on drive A:).
struct FirstDiskette {
    ScratchDir scratch;
    std::string original = scratch.path + "original.img";
    std::string blanked = scratch.path + "blanked.img";

    explicit FirstDiskette(const Layout& layout, bool whole_sector = false) {
        make_fat_image(original, layout.kilobytes, 12, layout.options);
        make_host_file(scratch.path + "PROGRAM.COM", 23000, "1982-08-01 12:00");
        make_host_file(scratch.path + "NOTES.TXT", 900, "1983-02-02 09:30");
        mtools("mcopy -m", original, shell_quote(scratch.path + "PROGRAM.COM") + " ::PROGRAM.COM");
        mtools("mmd", original, "::SUB");
        mtools("mcopy -m", original, shell_quote(scratch.path + "NOTES.TXT") + " ::SUB/NOTES.TXT");
        std::string bytes = read_host_file(original);
        size_t first = whole_sector ? 0 : BLOCK_FIRST;
        size_t end = whole_sector ? SECTOR : BLOCK_END;
        bytes.replace(first, end - first, end - first, '\0');
        write_file(blanked, bytes);
        point_drive_a(blanked);
    }
    // A copy of the blanked image with the original parameter block put back.
    std::string restored() const {
        std::string bytes = read_host_file(blanked);
        bytes.replace(0, SECTOR, read_host_file(original).substr(0, SECTOR));
        std::string path = scratch.path + "restored.img";
        write_file(path, bytes);
        return path;
    }
};

class FirstDiskettes : public ::testing::TestWithParam<Layout> {};

TEST_P(FirstDiskettes, ReadAsTheLayoutOfTheirMediaByte) {
    for (bool whole_sector : {false, true}) {
        SCOPED_TRACE(whole_sector ? "boot sector blank" : "parameter block blank");
        FirstDiskette disk(GetParam(), whole_sector);
        std::map<std::string, std::vector<ListedEntry>> ours;
        walk("", ours);
        EXPECT_EQ(ours, mdir_tree(disk.original));
        EXPECT_EQ(read_drive_file("A:\\PROGRAM.COM", 1000),
                  read_host_file(disk.scratch.path + "PROGRAM.COM"));
        DiskFreeSpace space{};
        ASSERT_EQ(dos_get_free_space(1, space), DOS_OK);
        EXPECT_EQ(uint64_t{space.free_clusters} * space.sectors_per_cluster *
                      space.bytes_per_sector,
                  mdir_free_bytes(disk.original));
        EXPECT_EQ(space.total_clusters, fsck_cluster_count(disk.original));
        // The boot sector reads with the block of its layout, so its size shows as usual;
        // everything outside the block is the sector as it is.
        std::string sector(SECTOR, '\0');
        ASSERT_EQ(dos_absolute_read(0, 0, 1, reinterpret_cast<uint8_t*>(sector.data()), SECTOR),
                  DOS_OK);
        std::string original_sector = read_host_file(disk.original).substr(0, SECTOR);
        EXPECT_EQ(word_at(sector, BPB_TotSec16), GetParam().kilobytes * 2);
        EXPECT_EQ(sector.substr(BPB_BytsPerSec, BPB_SecPerTrk + 4 - BPB_BytsPerSec),
                  original_sector.substr(BPB_BytsPerSec, BPB_SecPerTrk + 4 - BPB_BytsPerSec));
        std::string blanked_sector = read_host_file(disk.blanked).substr(0, SECTOR);
        EXPECT_EQ(sector.substr(BLOCK_END), blanked_sector.substr(BLOCK_END));
        EXPECT_EQ(sector.substr(0, BPB_BytsPerSec), blanked_sector.substr(0, BPB_BytsPerSec));
    }
}

TEST_P(FirstDiskettes, WritesAreCleanForFsck) {
    FirstDiskette disk(GetParam());
    int handle = 0;
    ASSERT_EQ(dos_create("A:\\VRQ12", ATTR_ARCHIVE, handle), DOS_OK);
    ASSERT_EQ(dos_close(handle), DOS_OK);
    ASSERT_EQ(dos_set_attributes("A:\\VRQ12", 0x27), DOS_OK);
    ASSERT_EQ(dos_delete("A:\\SUB\\NOTES.TXT"), DOS_OK);
    // Nothing outside the FAT, the directories and the data was touched.
    EXPECT_EQ(read_host_file(disk.blanked).substr(0, SECTOR),
              read_host_file(disk.original)
                  .substr(0, SECTOR)
                  .replace(BLOCK_FIRST, BLOCK_END - BLOCK_FIRST, BLOCK_END - BLOCK_FIRST, '\0'));
    std::string restored = disk.restored();
    std::string report;
    EXPECT_TRUE(fsck_clean(restored, &report)) << report;
    auto tree = mdir_tree(restored);
    ASSERT_EQ(tree["/"].size(), 3u);
    EXPECT_EQ(tree["/"][2].name, "VRQ12");
    EXPECT_EQ(tree["/SUB"].size(), 2u); // "." and ".." only
}

INSTANTIATE_TEST_SUITE_P(Layouts, FirstDiskettes, ::testing::ValuesIn(LAYOUTS),
                         [](const auto& param_info) {
                             return std::string("K") + param_info.param.name;
                         });

TEST(FirstDiskettesRefused, WithoutAFittingLayoutTheyAreUnknownMedia) {
    struct Case {
        const char* name;
        const Layout& layout;
        size_t at; // a byte to change in the blanked image, as offset from the first FAT
        char value;
    };
    const Case cases[] = {
        {"media byte of no layout", LAYOUTS[3], 0, '\xF9'},
        {"media byte of another size", LAYOUTS[3], 0, '\xFE'},
        {"FAT not opened by FFh FFh", LAYOUTS[0], 2, '\x00'},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        FirstDiskette disk(test.layout, true);
        std::string bytes = read_host_file(disk.blanked);
        bytes[SECTOR + test.at] = test.value;
        write_file(disk.blanked, bytes);
        CriticalErrorScript errors;
        DosFindData found{};
        EXPECT_EQ(dos_find_first("A:\\*.*", 0x36, found), DOS_ERR_FAIL);
        ASSERT_EQ(errors.calls.size(), 1u);
        EXPECT_EQ(errors.calls[0].code, CRIT_UNKNOWN_MEDIA);
    }
}

} // namespace
