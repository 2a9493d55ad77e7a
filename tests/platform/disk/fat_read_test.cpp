// Reading FAT images made and filled by mkfs.fat and mtools: the directory walk, file data,
// attributes, free space and the boot sector, over the usual diskette formats and a FAT16
// volume.
#include "platform/disk/dos/dos_files.h"
#include "support/drive_walk.h"
#include "support/fat_tools.h"

#include <gtest/gtest.h>

namespace {

// One row per volume to build; options is passed on to mkfs.fat and is empty where its defaults
// will do.
struct Format {
    const char* name;
    int kilobytes;
    int fat_bits;
    const char* options;
};

// The last three rows use logical sectors larger than 512 bytes. With one sector per cluster, 8192
// KB in 4096-byte clusters gives at most 2048 clusters, which FAT12 can number, and 32768 KB in
// 2048-byte clusters gives at most 16384, which needs FAT16. AttributeMaskRules and the long-name
// test pick the 1440K row by its index, so new rows belong at the end.
const Format FORMATS[] = {
    {"360K", 360, 12, ""},
    {"720K", 720, 12, ""},
    {"1440K", 1440, 12, ""},
    {"2880K", 2880, 12, ""},
    {"FAT16 20M", 20480, 16, ""},
    {"FAT12 1024-byte sectors", 1440, 12, "-S 1024"},
    {"FAT12 4096-byte sectors", 8192, 12, "-S 4096 -s 1"},
    {"FAT16 2048-byte sectors", 32768, 16, "-S 2048 -s 1"},
};

struct SampleFile {
    const char* host_name; // also the DOS path under the image's root
    size_t size;
    const char* stamp;
    const char* attribute; // for mattrib, or ""
};

const SampleFile SAMPLE[] = {
    {"README.TXT", 1200, "1994-03-01 10:20", ""},
    {"GAME.EXE", 40000, "1991-07-15 08:05", ""},
    {"Long file name.txt", 300, "2001-05-05 12:00", ""},
    {"HIDDEN.SYS", 50, "1999-12-31 23:58", "+h"},
    {"SYSTEM.BIN", 70, "1988-02-29 06:30", "+s"},
    {"RDONLY.DOC", 900, "2004-06-01 17:45", "+r"},
    {"EMPTY.DAT", 0, "1985-01-01 00:00", ""},
    {"DIR1/A.DAT", 5000, "1996-08-08 08:08", ""},
    {"DIR1/Another Long Name.document", 10, "2020-02-02 20:20", ""},
    {"DIR1/SUB/DEEP.TXT", 2000, "2010-10-10 10:10", ""},
};

// A sample tree on a fresh image: the files above, a folder of forty files that needs more
// than one cluster, and a file fragmented over the holes left by deleted ones.
struct SampleImage {
    // Must stay declared before image, whose initializer reads scratch.path; members are
    // initialized in declaration order.
    ScratchDir scratch;
    std::string image = scratch.path + "disk.img";

    explicit SampleImage(const Format& format) {
        make_fat_image(image, format.kilobytes, format.fat_bits, format.options);
        // Parents come before children, and all folders before the copies into them. This also
        // puts the entry of SUB ahead of A.DAT in DIR1, an order the find tests rely on.
        mtools("mmd", image, "::DIR1 ::DIR1/SUB ::MANY");
        for (const auto& file : SAMPLE) {
            std::string host = scratch.path + "file.tmp";
            // The same host file is rewritten for each sample; -m makes mcopy carry its time stamp
            // into the image, where the comparison with mdir can see it.
            make_host_file(host, file.size, file.stamp);
            mtools("mcopy -m", image,
                   shell_quote(host) + " " + shell_quote(std::string("::") + file.host_name));
            if (*file.attribute) {
                mtools("mattrib", image,
                       std::string(file.attribute) + " " +
                           shell_quote(std::string("::") + file.host_name));
            }
        }
        for (int i = 1; i <= 40; ++i) {
            std::string host = scratch.path + "many.tmp";
            // The day is a single digit from 1 to 9, which keeps the date well formed after the
            // fixed zero: i = 8 gives 09, i = 9 starts again at 01.
            make_host_file(host, 700, "2002-02-0" + std::to_string(1 + i % 9) + " 12:00");
            mtools("mcopy -m", image, host + " ::MANY/F" + std::to_string(i) + ".TXT");
        }
        // F6 and F8 stay between the deleted files, so the freed clusters do not lie together.
        // This has to happen before FRAG.BIN is copied, or there would be no holes for it to fill.
        mtools("mdel", image, "::MANY/F5.TXT ::MANY/F7.TXT ::MANY/F9.TXT");
        make_host_file(scratch.path + "FRAG.BIN", 30000, "2003-03-03 03:03");
        mtools("mcopy -m", image, shell_quote(scratch.path + "FRAG.BIN") + " ::MANY/FRAG.BIN");
        // Comes last, so that drive A: first sees the image when mtools has finished changing it.
        point_drive_a(image);
    }
};

class FatFormats : public ::testing::TestWithParam<Format> {};

TEST_P(FatFormats, WalkFindsWhatMdirLists) {
    SampleImage sample(GetParam());
    std::map<std::string, std::vector<ListedEntry>> ours;
    walk("", ours);
    auto theirs = mdir_tree(sample.image);
    // Two empty maps would compare equal, so a listing that yielded nothing must stop the test
    // here.
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(ours, theirs);
    // The long names appear under their aliases, the label nowhere.
    const auto& root = ours["/"];
    EXPECT_TRUE(std::any_of(root.begin(), root.end(),
                            [](const ListedEntry& e) { return e.name == "LONGFI~1.TXT"; }));
    EXPECT_FALSE(std::any_of(root.begin(), root.end(),
                             [](const ListedEntry& e) { return e.name == "MEDIUM"; }));
}

TEST_P(FatFormats, FileDataReadsBackInOddBlocks) {
    SampleImage sample(GetParam());
    // Blocks of 777 bytes do not line up with sectors or clusters: 30000 bytes take 38 full blocks
    // and a last one of 474. Comparing inside EXPECT_TRUE keeps a mismatch from printing both
    // files.
    EXPECT_TRUE(read_drive_file("A:\\MANY\\FRAG.BIN", 777) ==
                read_host_file(sample.scratch.path + "FRAG.BIN"));
    // In one read, the runs of clusters lying together are taken whole, across the holes.
    EXPECT_TRUE(read_drive_file("A:\\MANY\\FRAG.BIN", 65536) ==
                read_host_file(sample.scratch.path + "FRAG.BIN"));
    // Three bytes over 4096 makes every read start three bytes further from a 4096-byte boundary:
    // 0, 4099, 8198 and so on.
    std::string game = read_drive_file("A:\\GAME.EXE", 4096 + 3);
    EXPECT_TRUE(game == mtools("mtype", sample.image, "::GAME.EXE"));
    EXPECT_EQ(game.size(), 40000u);
    EXPECT_TRUE(read_drive_file("A:\\DIR1\\SUB\\DEEP.TXT", 1) ==
                mtools("mtype", sample.image, "::DIR1/SUB/DEEP.TXT"));
    // Drive letter and name in lower case and a forward slash must resolve as well, and an empty
    // file gives no data rather than an error.
    EXPECT_EQ(read_drive_file("a:/empty.dat", 512), "");
}

TEST_P(FatFormats, FreeSpaceAndBootSectorMatchTheImage) {
    SampleImage sample(GetParam());
    DiskFreeSpace space{};
    ASSERT_EQ(dos_get_free_space(1, space), DOS_OK);
    // The cast stands on the first factor so that the whole product is computed in 64 bits.
    EXPECT_EQ(uint64_t{space.free_clusters} * space.sectors_per_cluster * space.bytes_per_sector,
              mdir_free_bytes(sample.image));
    EXPECT_EQ(space.total_clusters, fsck_cluster_count(sample.image));
    uint8_t sector[512];
    // Drives count from 0 here but from 1 in dos_get_free_space; both calls mean A:. One sector
    // fills 512 bytes even on the volumes formatted with larger sectors.
    ASSERT_EQ(dos_absolute_read(0, 0, 1, sector, sizeof sector), DOS_OK);
    EXPECT_TRUE(std::string(reinterpret_cast<char*>(sector), 512) ==
                read_host_file(sample.image).substr(0, 512));
}

INSTANTIATE_TEST_SUITE_P(Images, FatFormats, ::testing::ValuesIn(FORMATS),
                         [](const auto& param_info) {
                             // Test names may hold only letters, digits and underscores, so "FAT12
                             // 1024-byte sectors" becomes FAT12_1024_byte_sectors. The results
                             // must stay distinct.
                             std::string name = param_info.param.name;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// Which entries of the 1.44 MB sample each attribute mask finds in the root.
TEST(FatFindFirst, AttributeMaskRules) {
    SampleImage sample(FORMATS[2]);
    struct Case {
        const char* pattern;
        uint8_t mask;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"A:\\*.*", 0x00, {"README.TXT", "GAME.EXE", "LONGFI~1.TXT", "RDONLY.DOC", "EMPTY.DAT"}},
        {"A:\\*.*",
         ATTR_HIDDEN,
         {"README.TXT", "GAME.EXE", "LONGFI~1.TXT", "HIDDEN.SYS", "RDONLY.DOC", "EMPTY.DAT"}},
        {"A:\\*.SYS", ATTR_SYSTEM, {}},
        {"A:\\*.BIN", ATTR_SYSTEM, {"SYSTEM.BIN"}},
        {"A:\\D*", ATTR_DIRECTORY, {"DIR1"}},
        {"A:\\D*", 0x00, {}},
        {"A:\\*.*", ATTR_VOLUME, {"MEDIUM"}},
        {"A:\\????.*", 0x27, {"GAME.EXE"}},
        {"A:\\game.exe", 0x00, {"GAME.EXE"}},
        {"A:\\DIR1\\*.*", 0x10, {".", "..", "SUB", "A.DAT", "ANOTHE~1.DOC"}},
        {"A:\\*.*",
         ATTR_VOLUME | ATTR_HIDDEN,
         {"MEDIUM", "README.TXT", "GAME.EXE", "LONGFI~1.TXT", "HIDDEN.SYS", "RDONLY.DOC",
          "EMPTY.DAT"}},
        {"A:\\DIR1\\.", 0x10, {"."}},
        {"A:\\NOWHERE\\*.*", 0x36, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        DosFindData found{};
        // The search state lives in found, which dos_find_next carries on from. Any result but
        // DOS_OK ends the loop, so a missing folder looks like an empty match here; its error code
        // is checked separately below.
        for (int result = dos_find_first(c.pattern, c.mask, found); result == DOS_OK;
             result = dos_find_next(found)) {
            names.push_back(found.name);
        }
        EXPECT_EQ(names, c.names) << c.pattern << " mask " << int(c.mask);
    }
    DosFindData found{};
    EXPECT_EQ(dos_find_first("A:\\NOWHERE\\*.*", 0x36, found), DOS_ERR_PATH_NOT_FOUND);
    ASSERT_EQ(dos_find_first("A:\\HIDDEN.SYS", ATTR_HIDDEN, found), DOS_OK);
    // The archive bit is there from the copy; mattrib only added the hidden one.
    EXPECT_EQ(found.attributes, ATTR_HIDDEN | ATTR_ARCHIVE);
    uint8_t attributes = 0;
    ASSERT_EQ(dos_get_attributes("A:\\RDONLY.DOC", attributes), DOS_OK);
    EXPECT_EQ(attributes, ATTR_READ_ONLY | ATTR_ARCHIVE);
}

} // namespace

// The long name beside the DOS name: from the long-name entries of a FAT image, the host
// name in a folder.
TEST(FatLongNames, TheNameAFileCarriesBesideItsDosName) {
    SampleImage sample(FORMATS[2]);
    std::string long_name = "stale";
    EXPECT_EQ(dos_get_long_name("A:\\LONGFI~1.TXT", long_name), DOS_OK);
    EXPECT_EQ(long_name, "Long file name.txt");
    EXPECT_EQ(dos_get_long_name("A:\\DIR1\\ANOTHE~1.DOC", long_name), DOS_OK);
    EXPECT_EQ(long_name, "Another Long Name.document");
    // long_name still holds the previous answer, so this also shows that a file without a long
    // name clears it.
    EXPECT_EQ(dos_get_long_name("A:\\GAME.EXE", long_name), DOS_OK);
    EXPECT_EQ(long_name, "") << "a name that fits 8.3 in capitals has no long name";
    EXPECT_EQ(dos_get_long_name("A:\\NOSUCH.TXT", long_name), DOS_ERR_FILE_NOT_FOUND);

    ScratchDir folder;
    make_host_file(folder.path + "Read me first.txt", 5, "2001-01-01 01:01");
    // From here A: is a host folder instead of the image. The alias drops the spaces, keeps six
    // letters and adds a number: "Read me first.txt" becomes README~1.TXT.
    point_drive_a(folder.path);
    EXPECT_EQ(dos_get_long_name("A:\\README~1.TXT", long_name), DOS_OK);
    EXPECT_EQ(long_name, "Read me first.txt");
}
