// Diskettes kept packed (compressed, archived, as an ImageDisk dump) and diskettes without a
// parameter block, in drive A: of the program: the scan stores the records the raw image
// gives, capacity and free space are the raw image's, New disk meets the write-protection
// question at the marker and nothing is ever written to the packed file.
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/fat/fat_boot.h"
#include "platform/host/system.h"
#include "register/directory_scan.h"
#include "register/disk_store.h"
#include "register/new_disk.h"
#include "register_session.h"
#include "support/fat_tools.h"
#include "support/imd_writer.h"
#include "support/stored_file.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// The temporary stream is destroyed at the end of the statement, so the bytes are flushed and the
// file closed before the caller links or scans it.
void write_host(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Each test calls fill_image first, then packs a.img or alters a copy of raw, and points drive A:
// at the result.
struct PackedDiskette : RegisterSession {
    std::string raw; // the image's bytes

    // The contents cover the cases a scan must cope with: a hidden read-only system file, a long
    // name, a subdirectory and a file of zero length. raw is read last, so it holds the finished
    // image with every file in it.
    void fill_image(int kilobytes, const std::string& options = "") {
        make_image(kilobytes, 12, options);
        put_file("::/COMMAND.COM", std::string(25307, 'c'), "1991-04-09 05:00:00");
        put_file("::/Readme first.txt", "long name", "2003-03-03 03:03:03");
        set_attributes("::/COMMAND.COM", "+r +s +h");
        make_dir("::/TOOLS");
        put_file("::/TOOLS/ZIP.EXE", std::string(12345, 'z'), "1996-06-06 06:06:06");
        put_file("::/TOOLS/EMPTY.DAT", "", "1989-01-01 00:00:00");
        raw = read_host_file(image);
    }
    // Turns records into values that == can compare, so that the same files registered under two
    // different disk ids can be matched.
    std::vector<StoredFile> stored(const char* disk_id) const {
        return stored_files(records_of(disk_id));
    }
    // Drive 1 is A: in this call. If the call fails, the zeroed structure makes the result 0 and
    // the expectation records the failure.
    uint32_t free_bytes() const {
        DiskFreeSpace space{};
        EXPECT_EQ(dos_get_free_space(1, space), DOS_OK);
        return space.free_clusters * space.sectors_per_cluster * space.bytes_per_sector;
    }
    // Runs `command` in the program folder, where a.img lies.
    void in_home(const std::string& command) const {
        // The && keeps the command from running elsewhere if the cd fails.
        run_command("cd " + shell_quote(home) + " && " + command);
    }
};

struct Packing {
    const char* name;
    const char* file;
    const char* command; // run beside a.img; empty for the ImageDisk files written here
};

// Every command must leave a.img in place for the entries after it, hence -k where the tool would
// delete its input. The renamed entry carries the extension of a raw image, so its name gives no
// hint of the compression. The last entry packs a.imd, which therefore has to exist before the
// loop starts.
const Packing PACKINGS[] = {
    {"gzip", "a.img.gz", "gzip -k a.img"},
    {"xz", "a.img.xz", "xz -k a.img"},
    {"bzip2", "a.img.bz2", "bzip2 -k a.img"},
    {"zstd", "a.img.zst", "zstd -q a.img"},
    {"zip", "a.zip", "zip -q a.zip a.img"},
    {"7z", "a.7z", "7z a -bd a.7z a.img"},
    {"tar", "a.tar", "tar cf a.tar a.img"},
    {"gzip named as a plain image", "renamed.img", "gzip -c a.img > renamed.img"},
    {"ImageDisk", "a.imd", ""},
    {"ImageDisk in a zip", "imd.zip", "zip -q imd.zip a.imd"},
};

TEST_F(PackedDiskette, ScanCapacityAndFreeSpaceAreThoseOfTheRawImage) {
    fill_image(1440);
    ASSERT_EQ(scan_disk("RAW"), ScanOutcome::COMPLETE);
    commit_scanned_files();
    expect_records_match_listing("RAW");
    uint16_t capacity = read_disk_capacity(1);
    uint32_t free_space = free_bytes();
    EXPECT_EQ(capacity, 1440);
    write_host(home + "a.imd",
               imd_from_raw(raw, {.sectors_per_track = 18, .interleaved = true}).file);
    int id = 0;
    for (const auto& packing : PACKINGS) {
        SCOPED_TRACE(packing.name);
        if (*packing.command) {
            in_home(packing.command);
        }
        std::string packed = home + packing.file;
        std::string before = read_host_file(packed);
        link_drive_a(packed);
        std::string disk_id = "P" + std::to_string(id++);
        EXPECT_EQ(scan_disk(disk_id.c_str()), ScanOutcome::COMPLETE);
        commit_scanned_files();
        EXPECT_EQ(stored(disk_id.c_str()), stored("RAW"));
        EXPECT_EQ(read_disk_capacity(1), capacity);
        EXPECT_EQ(free_bytes(), free_space);
        EXPECT_TRUE(read_host_file(packed) == before);
    }
}

TEST_F(PackedDiskette, NewDiskMeetsTheWriteProtectionQuestionAndWritesNothing) {
    fill_image(720);
    in_home("zip -q a.zip a.img && gzip -k a.img");
    for (const char* file : {"a.zip", "a.img.gz"}) {
        SCOPED_TRACE(file);
        std::string packed = home + file;
        std::string before = read_host_file(packed);
        link_drive_a(packed);
        seen.clear();
        // The whole dialogue is queued before register_new_disk runs. Each look is taken when the
        // script reaches it, so seen[2] is row 11 after the second Enter and before Escape.
        look_at_row(12);
        keys("ab\r");
        look_at_row(11);
        keys("\r");
        look_at_row(11);
        keys("\x1b"); // Abort
        register_new_disk();
        // A key left over would mean that the dialogue ended earlier than the script expects.
        EXPECT_EQ(keys_left(), 0);
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_TRUE(contains(seen[2], " Disk A: is write-protected ! ")) << seen[2];
        EXPECT_TRUE(read_host_file(packed) == before);
        // Abort must leave both databases empty, which also lets the second file use the id AB
        // again.
        EXPECT_EQ(read_home_file("QM_FILES.DAT"), "");
        EXPECT_EQ(read_home_file("QM_DISKS.DAT"), "");
    }
}

TEST_F(PackedDiskette, AnUnavailableSectorInAFileAsksAndFailsNeverInventsBytes) {
    fill_image(360);
    // The first data cluster of ZIP.EXE, and the sector after it.
    std::string listing = run_command("mshowfat -i " + shell_quote(image) + " ::/TOOLS/ZIP.EXE");
    uint32_t cluster = static_cast<uint32_t>(std::stoul(listing.substr(listing.find('<') + 1)));
    uint32_t data_sector = 1 + 2 * 2 + 7 + (cluster - 2) * 2; // the 360 KB layout
    ImdLayout layout;
    layout.records = {{data_sector + 1, IMD_UNAVAILABLE}};
    write_host(home + "a.imd", imd_from_raw(raw, layout).file);
    link_drive_a(home + "a.imd");
    ASSERT_EQ(scan_disk("IM"), ScanOutcome::COMPLETE); // the directories read
    int answers = 0;
    CriticalErrorScript errors;
    errors.answer = [&](int) { return ++answers < 3 ? CRIT_ANSWER_RETRY : CRIT_ANSWER_FAIL; };
    int handle = 0;
    ASSERT_EQ(dos_open("A:\\TOOLS\\ZIP.EXE", OPEN_READ, handle), DOS_OK);
    std::vector<char> buffer(12345);
    uint32_t done = 0;
    EXPECT_EQ(dos_read(handle, buffer.data(), 512, done), DOS_OK) << "the sector before reads";
    EXPECT_EQ(done, 512u);
    EXPECT_EQ(dos_read(handle, buffer.data(), 512, done), DOS_ERR_FAIL);
    EXPECT_EQ(dos_close(handle), DOS_OK);
    ASSERT_EQ(errors.calls.size(), 3u) << "asked, retried twice, then failed";
    EXPECT_EQ(errors.calls[0].code, CRIT_GENERAL_FAILURE);
    EXPECT_EQ(errors.calls[0].drive, 0);
}

// kilobytes is both the size of the image built and the capacity the disk record must show.
struct FirstLayout {
    int kilobytes;
    const char* options; // the standard layout, given to mkfs.fat
};

// New disk on diskettes whose boot sector has no parameter block; they are writable.
TEST_F(PackedDiskette, NewDiskRegistersDiskettesWithoutAParameterBlock) {
    constexpr size_t SECTOR = 512;
    for (const FirstLayout& layout : {FirstLayout{160, "-s 1 -r 64 -R 1 -f 2 -M 0xFE -g 1/8"},
                                      FirstLayout{360, "-s 2 -r 112 -R 1 -f 2 -M 0xFD -g 2/9"}}) {
        SCOPED_TRACE(layout.kilobytes);
        fill_image(layout.kilobytes, layout.options);
        // Emptied on each pass, so that AB is free again and exactly one disk record is expected.
        write_host(home + "QM_DISKS.DAT", "");
        write_host(home + "QM_FILES.DAT", "");
        // Kept because the host tools that check the result need the parameter block, which the
        // program must do without. The media byte at the start of the first FAT survives the
        // blanking.
        std::string boot = raw.substr(0, SECTOR);
        write_host(image, std::string(SECTOR, '\0') + raw.substr(SECTOR));
        seen.clear();
        keys("ab\r");
        keys("\r");
        keys("first PC\r");
        look_at_row(11);
        keys("\r");
        register_new_disk();
        EXPECT_EQ(keys_left(), 0);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_TRUE(contains(seen[0], "Disk AB has been successfuly registered.")) << seen[0];
        std::string written = read_host_file(image);
        // Registration writes to the diskette but must leave the blank boot sector blank.
        EXPECT_EQ(written.substr(0, SECTOR), std::string(SECTOR, '\0'));
        // Checked with the parameter block put back.
        write_host(image, boot + written.substr(SECTOR));
        EXPECT_TRUE(volume_is_clean());
        expect_records_match_listing("AB");
        EXPECT_EQ(attributes_of("::/VRQAB"), "A  SHR");
        std::vector<DiskRecord> disks = disk_records();
        ASSERT_EQ(disks.size(), 1u);
        EXPECT_EQ(disks[0].capacity_kb, layout.kilobytes);
        // The image is measured as registration left it, marker included, so the record must agree
        // with that state.
        EXPECT_EQ(disks[0].free_bytes, mdir_free_bytes(image));
        EXPECT_STREQ(disks[0].comment, "first PC");
    }
}

TEST_F(PackedDiskette, ABlankBootSectorWithAWrongMediaByteIsUnknownMedia) {
    constexpr size_t SECTOR = 512;
    fill_image(360, "-s 2 -r 112 -R 1 -f 2 -M 0xFD -g 2/9");
    std::string bytes = std::string(SECTOR, '\0') + raw.substr(SECTOR);
    // The first byte after the boot sector is the first byte of the FAT. It now contradicts the
    // size of the image, and with no parameter block the format cannot be settled.
    bytes[SECTOR] = '\xF9'; // the media byte of 720 KB and 1.2 MB diskettes
    write_host(image, bytes);
    keys("ab\r");
    keys("\r");
    look_at_row(11);
    keys("\x1b"); // Cancel
    register_new_disk();
    EXPECT_EQ(keys_left(), 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(contains(seen[0], "Disk operation error !")) << seen[0];
    EXPECT_TRUE(read_host_file(image) == bytes);
    EXPECT_EQ(read_home_file("QM_DISKS.DAT"), "");
}

} // namespace
