// Hard-disk images: an image that begins with a partition table is read through its first
// FAT12/FAT16 primary partition, by `register` as by every other access to the drive, and
// what cannot be read that way is refused with the reason.
#include "support/fat_tools.h"
#include "support/stored_file.h"
#include "verb_run.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr const char* PARTITION_START = "2048"; // sectors of 512 bytes
constexpr const char* PARTITION_OFFSET = "1M";  // the same, for mtools' image@@offset

// An image of `megabytes` with the partition table that the sfdisk script gives.
void make_partitioned_image(const std::string& path, int megabytes, const std::string& script) {
    int status = 0;
    run_command("truncate -s " + std::to_string(megabytes) + "M " + shell_quote(path) +
                    " && printf " + shell_quote("label: dos\n" + script) + " | sfdisk -q " +
                    shell_quote(path),
                &status);
    ASSERT_EQ(status, 0) << "sfdisk (package fdisk) on " << path;
}

struct PartitionedSources : ::testing::Test {
    VerbHome home;
    std::string dir = home.dir.path;
    std::string bare = dir + "bare.img";
    std::string disk = dir + "disk.img";

    void SetUp() override {
        if (run_command("command -v sfdisk").empty()) {
            GTEST_SKIP() << "sfdisk is not installed (Debian package fdisk)";
        }
        make_two_file_diskette(bare, dir);
        // The bare volume as the first partition, a Linux one after it.
        make_partitioned_image(disk, 4,
                               std::string("start=") + PARTITION_START +
                                   ", size=2880, type=1\nstart=6144, size=2048, type=83\n");
        run_command("dd if=" + shell_quote(bare) + " of=" + shell_quote(disk) +
                    " bs=512 seek=" + PARTITION_START + " conv=notrunc status=none");
    }
};

TEST_F(PartitionedSources, TheFirstFatPartitionGivesTheRecordsOfTheBareVolumeAndTakesTheMarker) {
    ASSERT_EQ(home.run("register --no-marker BARE bare.img").code, 0);
    std::string table_before = run_command("head -c 512 " + shell_quote(disk) + " | od -An -tx1");
    std::string after_partition =
        run_command("tail -c +$((6144 * 512 + 1)) " + shell_quote(disk) + " | md5sum");

    VerbResult result = home.run("register HD disk.img");
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(stored_files(files_of(home.files(), "HD")),
              stored_files(files_of(home.files(), "BARE")));
    std::vector<DiskRecord> disks = home.disks();
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(disks[1].capacity_kb, disks[0].capacity_kb);

    // The marker went into the partition's root, and nothing outside the partition changed.
    std::string partition = disk + "@@" + PARTITION_OFFSET;
    EXPECT_NE(mtools("mdir -a", partition, "::").find("VRQHD"), std::string::npos);
    EXPECT_EQ(run_command("head -c 512 " + shell_quote(disk) + " | od -An -tx1"), table_before);
    EXPECT_EQ(run_command("tail -c +$((6144 * 512 + 1)) " + shell_quote(disk) + " | md5sum"),
              after_partition);
    // The marker's free space was taken from the partition: the disk record says what is
    // left there now, which mtools reads the same.
    run_command("dd if=" + shell_quote(disk) + " of=" + shell_quote(dir + "part.img") +
                " bs=512 skip=" + PARTITION_START + " count=2880 status=none");
    std::string report;
    EXPECT_TRUE(fsck_clean(dir + "part.img", &report)) << report;
    EXPECT_EQ(disks[1].free_bytes, mdir_free_bytes(dir + "part.img"));
}

TEST_F(PartitionedSources, ACompressedHardDiskImageIsReadThroughItsPartitionToo) {
    // Small enough to be loaded as a packed diskette: a 360 KB volume at the old DOS start.
    std::string small = dir + "small.img";
    make_fat_image(small, 360, 12);
    mtools("mcopy -m", small, shell_quote(dir + "NOTES.TXT") + " ::NOTES.TXT");
    ASSERT_EQ(home.run("register --no-marker BARE small.img").code, 0);
    make_partitioned_image(dir + "hd.img", 2, "start=63, size=720, type=1\n");
    run_command("dd if=" + shell_quote(small) + " of=" + shell_quote(dir + "hd.img") +
                " bs=512 seek=63 conv=notrunc status=none && gzip " + shell_quote(dir + "hd.img"));
    VerbResult result = home.run("register HDZ hd.img.gz");
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(stored_files(files_of(home.files(), "HDZ")),
              stored_files(files_of(home.files(), "BARE")));
}

TEST_F(PartitionedSources, AFat16PartitionMadeInPlaceIsReadAfterOthersThatAreNotFat) {
    std::string hd = dir + "hd16.img";
    make_partitioned_image(hd, 24,
                           "start=2048, size=4096, type=83\nstart=8192, size=32768, type=6\n");
    int status = 0;
    run_command("mkfs.fat -F 16 --offset 8192 " + shell_quote(hd) + " 16384 >/dev/null", &status);
    ASSERT_EQ(status, 0);
    std::string partition = hd + "@@" + std::to_string(8192 * 512);
    mtools("mcopy -m", partition, shell_quote(dir + "GAME.EXE") + " ::GAME.EXE");
    VerbResult result = home.run("register --no-marker H16 hd16.img");
    ASSERT_EQ(result.code, 0) << result.err;
    std::vector<FileRecord> files = files_of(home.files(), "H16");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_STREQ(files[0].name, "GAME.EXE");
    EXPECT_EQ(files[0].size, 40000u);
    ASSERT_EQ(home.disks().size(), 1u);
    EXPECT_EQ(home.disks()[0].free_bytes, mdir_free_bytes(partition));
}

TEST_F(PartitionedSources, TablesWithoutAFat12OrFat16PartitionAreRefusedWithTheReason) {
    struct Case {
        const char* script;
        const char* reason;
    };
    const Case cases[] = {
        {"start=2048, size=4096, type=c\n", "a hard-disk image whose FAT partition is FAT32"},
        {"start=2048, size=4096, type=5\n",
         "a hard-disk image with its volumes in an extended partition"},
        {"start=2048, size=4096, type=83\n",
         "a hard-disk image without a FAT12 or FAT16 partition"},
        // A FAT12 partition whose sectors hold no volume.
        {"start=2048, size=2880, type=1\n",
         "a hard-disk image whose first FAT partition holds no volume"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.script);
        make_partitioned_image(disk, 4, test.script);
        VerbResult result = home.run("register --no-marker R1 disk.img");
        EXPECT_EQ(result.code, 1);
        EXPECT_NE(result.err.find(std::string("unknown media: no FAT12 or FAT16 volume (") +
                                  test.reason + ")"),
                  std::string::npos)
            << result.err;
    }
    EXPECT_TRUE(home.disks().empty());
}

// Two FAT12 volumes made in place by mkfs.fat, an extended and a FAT32 entry after them.
struct TwoFatPartitions : PartitionedSources {
    std::string hd = dir + "two.img";
    std::string first_volume = hd + "@@" + std::to_string(2048 * 512);
    std::string second_volume = hd + "@@" + std::to_string(6144 * 512);

    void SetUp() override {
        PartitionedSources::SetUp();
        if (IsSkipped()) {
            return;
        }
        make_partitioned_image(hd, 8,
                               "start=2048, size=2880, type=1\nstart=6144, size=2880, type=1\n"
                               "start=10240, size=2048, type=5\nstart=14336, size=2048, "
                               "type=c\n");
        for (const char* offset : {"2048", "6144"}) {
            int status = 0;
            run_command("mkfs.fat -F 12 --offset " + std::string(offset) + " " + shell_quote(hd) +
                            " 1440 >/dev/null",
                        &status);
            ASSERT_EQ(status, 0) << "mkfs.fat --offset " << offset;
        }
        mtools("mcopy -m", first_volume, shell_quote(dir + "NOTES.TXT") + " ::FIRST.TXT");
        mtools("mmd", second_volume, "::SUB");
        mtools("mcopy -m", second_volume, shell_quote(dir + "GAME.EXE") + " ::GAME.EXE");
        mtools("mcopy -m", second_volume, shell_quote(dir + "NOTES.TXT") + " ::SUB/NOTES.TXT");
    }

    // Partition 2 cut out as a bare volume and registered as such.
    void register_bare_second() {
        run_command("dd if=" + shell_quote(hd) + " of=" + shell_quote(dir + "second.img") +
                    " bs=512 skip=6144 count=2880 status=none");
        ASSERT_EQ(home.run("register --no-marker BARE second.img").code, 0);
    }

    std::vector<std::string> names_of(const std::string& disk_id) const {
        std::vector<std::string> names;
        for (const FileRecord& file : files_of(home.files(), disk_id)) {
            names.emplace_back(file.name);
        }
        return names;
    }
};

TEST_F(TwoFatPartitions, PartitionTwoGivesTheRecordsOfItsBareVolumeAndIsRememberedWithIt) {
    register_bare_second();
    VerbResult second = home.run("register --no-marker --partition 2 HD2 two.img");
    ASSERT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(stored_files(files_of(home.files(), "HD2")),
              stored_files(files_of(home.files(), "BARE")));
    // The first partition of the same image is another source, not one registered already.
    VerbResult first = home.run("register --no-marker HD1 two.img");
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(names_of("HD1"), std::vector<std::string>{"FIRST.TXT"});
    std::string sources = home.home_file("QM_SOURCES.TXT");
    EXPECT_NE(sources.find("HD2\timage:2\t"), std::string::npos) << sources;
    EXPECT_NE(sources.find("HD1\timage\t"), std::string::npos) << sources;
    // Registered again, each partition is known by its remembered place.
    VerbResult again = home.run("register --no-marker --partition 2 AGN two.img");
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.err.find("HD2"), std::string::npos) << again.err;

    // Update reads each disk through the partition it was registered from.
    mtools("mcopy -m", second_volume, shell_quote(dir + "NOTES.TXT") + " ::ADDED.TXT");
    VerbResult update = home.run("update HD2 HD1");
    ASSERT_EQ(update.code, 0) << update.err;
    std::vector<std::string> expected{"GAME.EXE", "ADDED.TXT", "NOTES.TXT"};
    std::vector<std::string> got = names_of("HD2");
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(names_of("HD1"), std::vector<std::string>{"FIRST.TXT"});
    // And status compares the whole image with what was remembered at the update.
    VerbResult status = home.run("status HD1 HD2");
    EXPECT_EQ(status.code, 0) << status.err;
    EXPECT_NE(status.out.find("HD1  unchanged"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("HD2  unchanged"), std::string::npos) << status.out;
}

TEST_F(TwoFatPartitions, APartitionThatIsNotThereOrNotFat12Or16IsRefusedInOneLine) {
    struct Case {
        const char* arguments;
        const char* reason;
    };
    register_bare_second();
    const Case cases[] = {
        {"--partition 3 R3 two.img",
         "partition 3 is an extended partition, which holds the volumes of others"},
        {"--partition 4 R4 two.img", "partition 4 is FAT32"},
        {"--partition 2 RB second.img", "an image without a partition table has no partition 2"},
    };
    for (const Case& test : cases) {
        VerbResult result = home.run(std::string("register --no-marker ") + test.arguments);
        EXPECT_EQ(result.code, 1) << test.arguments;
        EXPECT_NE(result.err.find(std::string("unknown media: no FAT12 or FAT16 volume (") +
                                  test.reason + ")"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    make_partitioned_image(dir + "one.img", 4, "start=2048, size=2880, type=1\n");
    VerbResult empty = home.run("register --no-marker --partition 2 RE one.img");
    EXPECT_EQ(empty.code, 1);
    EXPECT_NE(empty.err.find("the image's partition table has no partition 2"), std::string::npos)
        << empty.err;
    EXPECT_EQ(home.run("register --partition 5 R5 two.img").code, 64);
    EXPECT_EQ(home.disks().size(), 1u); // BARE alone
}

} // namespace
