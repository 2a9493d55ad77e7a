#include "register/new_disk.h"

#include "catalog/data_paths.h"
#include "catalog/records.h"
#include "frame/error_handlers.h"
#include "frame/main_menu.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/terminal/keyboard.h"
#include "register/directory_scan.h"
#include "register/disk_marker.h"
#include "register_session.h"
#include "settings/drives.h"
#include "settings/settings.h"
#include "support/fat_tools.h"
#include "support/record_builders.h"
#include "tui/screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Searched for as a substring of a captured row, so it has to match the program's text character
// by character.
const char* const SUCCESS_AB = "Disk AB has been successfuly registered.";
const char* const INTERRUPTED_AB =
    "Scan of disk AB interrupted.  The disk is only partly catalogued.";

// Reads in binary, so the bytes compare exactly; a file that cannot be opened gives an empty
// string.
std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct NewDisk : RegisterSession {
    // Catalogues `id` as registered earlier, with one file OLD<id>.TXT.
    void catalogue(const char* id) {
        // Appends to what is already stored, so repeated calls build a catalogue of several disks.
        // A test that loops has to empty both files itself.
        write_home_file("QM_DISKS.DAT",
                        read_home_file("QM_DISKS.DAT") +
                            disk_bytes({.id = id, .comment = "old", .capacity_kb = 1}));
        std::string name = std::string("OLD") + id + ".TXT";
        write_home_file("QM_FILES.DAT", read_home_file("QM_FILES.DAT") +
                                            file_bytes({.name = name.c_str(), .disk_id = id}));
    }

    // Builds a diskette with one file in the root and one in a folder. An empty marker string
    // leaves the marker out; otherwise the marker gets the same attributes that New disk gives its
    // own.
    void small_disk(const char* marker) {
        make_image(360);
        put_file("::/DATA.TXT", "data", "1999-09-09 09:09:09");
        make_dir("::/SUB");
        put_file("::/SUB/INNER.TXT", "inner");
        if (*marker) {
            std::string path = std::string("::/VRQ") + marker;
            put_file(path, "");
            set_attributes(path, "+h +s +r");
        }
    }

    // Everything New disk may change: both database files and the whole image.
    std::string state() const {
        return read_home_file("QM_DISKS.DAT") + "|" + read_home_file("QM_FILES.DAT") + "|" +
               file_text(image);
    }

    // The capture is queued ahead of the keys, so the row is recorded while the prompt is still on
    // the screen. Input prompts are read from row 12, questions and messages from row 11.
    void type_id(const std::string& id) {
        look_at_row(12);
        keys(id + "\r");
    }
    void insert_disk() {
        look_at_row(11);
        keys("\r");
    }
    void give_comment(const std::string& comment) {
        look_at_row(12);
        keys(comment + "\r");
    }
    void read_message() {
        look_at_row(11);
        keys("\r");
    }
    // The order for a scan that completes: ID, insert question, comment, closing message. After an
    // interrupted scan the message comes before the comment prompt, so those tests queue the steps
    // one by one.
    void whole_registration(const std::string& id, const std::string& comment) {
        type_id(id);
        insert_disk();
        give_comment(comment);
        read_message();
    }

    // Looks through every row captured so far, not just the last. A test that runs the command
    // twice clears seen in between, or a message of the first run would satisfy the second.
    bool saw(const std::string& text) const {
        for (const std::string& row : seen) {
            if (contains(row, text)) {
                return true;
            }
        }
        return false;
    }

    // The diskette is disk `id` in the catalogue, measured as the image really is.
    void expect_registered(const char* id, const char* comment) {
        std::vector<DiskRecord> disks = disk_records();
        int in_use = 0;
        for (const DiskRecord& disk : disks) {
            // Deleted records are passed over, since an overwritten disk may leave one behind. The
            // lookup uses disk_ids_equal, and the exact comparison below then pins the stored
            // spelling, such as AB for a typed ab.
            if (disk.deleted == 0 && disk_ids_equal(disk.disk_id, id)) {
                ++in_use;
                EXPECT_STREQ(disk.disk_id, id);
                EXPECT_STREQ(disk.comment, comment);
                // Two 512-byte sectors make a kilobyte: a 360 KB image has 720 sectors and must be
                // stored as 360.
                EXPECT_EQ(disk.capacity_kb, boot_total_sectors() / 2);
                EXPECT_EQ(disk.free_bytes, mdir_free_bytes(image));
            }
        }
        EXPECT_EQ(in_use, 1);
        expect_records_match_listing(id);
        std::string marker = std::string("::/VRQ") + id;
        EXPECT_EQ(attributes_of(marker), "A  SHR");
        // The padding shrinks as the ID grows, which keeps the size in one column: AB gets 16
        // blanks and DEMO 14 before the 0.
        EXPECT_TRUE(
            contains(run_command("mdir -a -i '" + image + "' " + marker),
                     std::string("VRQ") + id + std::string(18 - std::strlen(id), ' ') + "0 "));
        char found[MARKER_ID_SIZE] = "";
        EXPECT_TRUE(find_disk_marker(found));
        EXPECT_STREQ(found, id);
        EXPECT_TRUE(volume_is_clean());
        EXPECT_EQ(dos_open_file_count(), 0);
        EXPECT_EQ(keys_left(), 0);
    }
};

struct FormatCase {
    int kilobytes;
    int fat_bits;
};

// Joins the New disk helpers with a test parameter, so the formats share one test body.
struct NewDiskFormats : NewDisk, ::testing::WithParamInterface<FormatCase> {};

TEST_P(NewDiskFormats, StoresFilesMarkerCapacityAndFreeSpaceAsTheImageHasThem) {
    make_image(GetParam().kilobytes, GetParam().fat_bits);
    put_file("::/COMMAND.COM", std::string(54645, 'c'), "1991-04-09 05:00:00");
    // The name does not fit 8.3, so the catalogue must hold its short alias, README~1.TXT, checked
    // at the end.
    put_file("::/Readme first.txt", "long name", "2003-03-03 03:03:03");
    set_attributes("::/COMMAND.COM", "+r +s +h");
    make_dir("::/TOOLS");
    put_file("::/TOOLS/ZIP.EXE", std::string(1234, 'z'));
    // Bears a marker's name but lies in a folder: it must neither be taken for this disk's marker
    // nor be catalogued, which is why three records are expected from four files.
    put_file("::/TOOLS/VRQ99", "");
    whole_registration("ab", "System disk");

    register_new_disk();

    EXPECT_TRUE(saw("Enter ID for the new disk"));
    EXPECT_TRUE(saw("Insert disk for drive A:"));
    EXPECT_TRUE(saw("Comment for disk AB"));
    EXPECT_TRUE(saw(SUCCESS_AB));
    expect_registered("AB", "System disk");
    ASSERT_EQ(records_of("AB").size(), 3u);
    EXPECT_STREQ(records_of("AB")[1].name, "README~1.TXT");
}

// The demo setup's diskette, unpacked by the build's own step, is a clean volume that New disk
// registers with its ZIP, ARJ and LZH archives.
TEST_F(NewDisk, TheDemoDisketteRegistersWithItsArchives) {
    std::string demo = home + "demo";
    run_command(shell_quote(TAMSOLIN_CMAKE) + " -DDEMO_DIR=" + shell_quote(demo) +
                " -DSOURCE_DIR=" + shell_quote(TAMSOLIN_SOURCE_DIR) + " -P " +
                shell_quote(std::string(TAMSOLIN_SOURCE_DIR) + "/tools/make_demo.cmake"));
    // copy_file without options throws if the target exists, so this test must not call make_image
    // first.
    std::filesystem::copy_file(demo + "/drives/A", image);
    EXPECT_TRUE(volume_is_clean());
    whole_registration("demo", "The demo diskette");

    register_new_disk();

    EXPECT_TRUE(saw("Disk DEMO has been successfuly registered."));
    expect_registered("DEMO", "The demo diskette");
    std::vector<std::string> archives;
    for (const FileRecord& file : records_of("DEMO")) {
        // Stored paths use backslashes and end in one. The comparison after the loop also fixes
        // the order of the archives.
        if (std::strcmp(file.dir_path, "\\ARCHIVES\\") == 0) {
            archives.push_back(file.name);
        }
    }
    EXPECT_EQ(archives, (std::vector<std::string>{"GAMES.ZIP", "LETTERS.ARJ", "PHOTO.LZH"}));
}

INSTANTIATE_TEST_SUITE_P(Fat, NewDiskFormats,
                         ::testing::Values(FormatCase{360, 12}, FormatCase{720, 12},
                                           FormatCase{1440, 12}, FormatCase{2880, 12},
                                           FormatCase{20480, 16}));

enum Outcome { REFUSED, REGISTERED };

// One combination of marker and catalogue, with the dialog and the result it must lead to. The
// message is looked at for refusals alone and stays empty in the other rows.
struct DecisionCase {
    const char* title;
    const char* marker; // "" for a diskette without marker
    std::vector<const char*> catalogued;
    bool asks_overwrite;
    Outcome outcome;
    const char* message; // of a refusal
};

struct NewDiskDecisions : NewDisk, ::testing::WithParamInterface<DecisionCase> {};

TEST_P(NewDiskDecisions, RowOfTheDecisionTable) {
    const DecisionCase& c = GetParam();
    small_disk(c.marker);
    for (const char* id : c.catalogued) {
        catalogue(id);
    }
    // Taken after the catalogue is filled and before the command runs, so a refusal can be
    // compared byte for byte, the image included.
    std::string before = state();
    type_id("ab");
    insert_disk();
    if (c.outcome == REFUSED) {
        read_message();
    } else {
        // Agreeing to overwrite costs two more steps, the question itself and a second request for
        // the disk. Without them in the script the comment's keys would answer the wrong box.
        if (c.asks_overwrite) {
            look_at_row(11);
            keys("\r");
            look_at_row(11);
            keys("\r");
        }
        give_comment("");
        read_message();
    }

    register_new_disk();

    EXPECT_EQ(saw("Disk AB is already in the database."), c.asks_overwrite);
    // The second request says "Insert the disk", the first one "Insert disk", so this text cannot
    // be matched by the prompt that every row shows.
    EXPECT_EQ(saw("Insert the disk for drive A:"), c.asks_overwrite);
    if (c.outcome == REFUSED) {
        EXPECT_TRUE(saw(c.message)) << seen.back();
        EXPECT_EQ(state(), before) << "a refusal changes nothing";
        EXPECT_EQ(keys_left(), 0);
        return;
    }
    EXPECT_TRUE(saw(SUCCESS_AB));
    expect_registered("AB", "");
    // An old marker of another ID is gone; the other disk's entry stays.
    if (*c.marker && std::strcmp(c.marker, "AB") != 0) {
        EXPECT_FALSE(
            contains(run_command("mdir -a -i '" + image + "' ::/"), std::string("VRQ") + c.marker));
    }
    // An overwritten record may remain as deleted, or its slot may have been taken by a new file
    // and no longer bear this name; both pass.
    for (const FileRecord& file : file_records()) {
        if (std::strcmp(file.name, "OLDAB.TXT") == 0) {
            EXPECT_EQ(file.deleted, 1) << "the overwritten disk keeps no files";
        }
    }
    for (const char* id : c.catalogued) {
        if (std::strcmp(id, "AB") != 0) {
            // Each catalogued disk began with a single file record, which has to survive the
            // registration of AB.
            EXPECT_EQ(records_of(id).size(), 1u);
        }
    }
}

// Titles become part of the test names, so GoogleTest requires them to be unique and free of
// blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    NewDisk, NewDiskDecisions,
    ::testing::Values(DecisionCase{"SameMarkerRegistered",
                                   "AB",
                                   {"AB"},
                                   false,
                                   REFUSED,
                                   "Disk AB is already registered.  Use 'Update'."},
                      DecisionCase{"OtherMarkerBothRegistered",
                                   "07",
                                   {"AB", "07"},
                                   false,
                                   REFUSED,
                                   "This is disk 07 !  Use 'Update'."},
                      DecisionCase{"OtherMarkerUnknownIdTaken", "07", {"AB"}, true, REGISTERED, ""},
                      DecisionCase{"OtherMarkerRegisteredIdNew",
                                   "07",
                                   {"07"},
                                   false,
                                   REFUSED,
                                   "This is disk 07 !  Use 'Update'."},
                      DecisionCase{"OtherMarkerUnknownIdNew", "07", {}, false, REGISTERED, ""},
                      DecisionCase{"SameMarkerNotCatalogued", "AB", {}, false, REGISTERED, ""},
                      DecisionCase{"NoMarkerIdTaken", "", {"AB", "07"}, true, REGISTERED, ""},
                      DecisionCase{"NoMarkerIdNew", "", {"07"}, false, REGISTERED, ""}),
    [](const ::testing::TestParamInfo<DecisionCase>& row) { return row.param.title; });

// Every way of saying no before the diskette is touched leaves everything as it was.
TEST_F(NewDisk, EscEmptyIdAndCancelEndTheCommandWithoutChanges) {
    struct Case {
        const char* title;
        std::vector<std::string> answers; // each answered with its own key read
        const char* catalogued;
    };
    // Each script stops at the step its title names. For the overwrite question, ab and Enter give
    // the ID, Enter confirms the inserted disk and c cancels; that needs AB in the catalogue, or
    // the question would not come.
    const Case cases[] = {
        {"Esc at the ID", {"\x1b"}, ""},
        {"empty ID", {"\r"}, ""},
        {"blanks and dots only", {". *\r"}, ""},
        {"Esc at the insert question", {"ab\r", "\x1b"}, ""},
        {"Cancel at the insert question", {"ab\r", "c"}, ""},
        {"Cancel at the overwrite question", {"ab\r", "\r", "c"}, "AB"},
        {"Esc at the second insert question", {"ab\r", "\r", "\r", "\x1b"}, "AB"},
    };
    for (const Case& c : cases) {
        small_disk("");
        // Empties what the previous round catalogued; otherwise AB would still be registered in a
        // case that expects it to be new.
        write_home_file("QM_DISKS.DAT", "");
        write_home_file("QM_FILES.DAT", "");
        if (*c.catalogued) {
            catalogue(c.catalogued);
        }
        std::string before = state();
        for (const std::string& answer : c.answers) {
            keys(answer);
        }
        register_new_disk();
        EXPECT_EQ(keys_left(), 0) << c.title;
        EXPECT_EQ(state(), before) << c.title;
    }
}

TEST_F(NewDisk, WriteProtectedDiskAskedRetryOrAbortWithAbortFocusedAndEscGivesUp) {
    small_disk("");
    std::string before = state();
    run_command("chmod a-w '" + image + "'");
    type_id("ab");
    insert_disk();
    int abort_attr = -1;
    int retry_attr = -1;
    // Runs while the error box is open, the only time its buttons can be read. An ASSERT that
    // fails here leaves just the lambda; the attributes then stay -1 and the checks after the
    // command fail as well.
    action([&] {
        seen.push_back(trimmed(row_text(11)));
        int abort = column_of(13, "Abort");
        int retry = column_of(13, "Retry");
        ASSERT_GT(abort, 0);
        ASSERT_GT(retry, 0);
        abort_attr = cell_attr(abort - 1, 13);
        retry_attr = cell_attr(retry - 1, 13);
    });
    keys("\x1b");

    register_new_disk();

    EXPECT_TRUE(saw(" Disk A: is write-protected ! "));
    EXPECT_EQ(abort_attr, 0x70);
    EXPECT_EQ(retry_attr, 0x4F);
    EXPECT_EQ(keys_left(), 0);
    EXPECT_EQ(state(), before) << "no marker and no record";
    EXPECT_FALSE(marker_write_in_progress());
}

TEST_F(NewDisk, RetryAfterTheProtectionIsLiftedCompletesTheRegistration) {
    small_disk("");
    run_command("chmod a-w '" + image + "'");
    type_id("ab");
    insert_disk();
    // The protection has to be lifted while the box is open and before r is read, because Retry
    // attempts the write again at once.
    look_at_row(11);
    action([&] { run_command("chmod u+w '" + image + "'"); });
    keys("r");
    give_comment("after retry");
    read_message();

    register_new_disk();

    EXPECT_TRUE(saw(" Disk A: is write-protected ! "));
    EXPECT_TRUE(saw(SUCCESS_AB));
    expect_registered("AB", "after retry");
}

TEST_F(NewDisk, ADriveNotReadyAsksToRepeatAndGoesOnWhenTheDiskArrives) {
    small_disk("");
    std::string later = home + "later.img";
    // The link points to a file that does not exist yet, which makes the drive not ready. The
    // action below moves the image there while the box is open, and Enter then takes Repeat.
    link_drive_a(later);
    type_id("ab");
    insert_disk();
    int repeat_attr = -1;
    action([&] {
        seen.push_back(trimmed(row_text(11)));
        int repeat = column_of(13, "Repeat");
        ASSERT_GT(repeat, 0);
        repeat_attr = cell_attr(repeat - 1, 13);
        std::filesystem::rename(image, later);
    });
    keys("\r");
    give_comment("");
    read_message();

    register_new_disk();

    EXPECT_TRUE(saw(" Drive A: is not ready !"));
    EXPECT_EQ(repeat_attr, 0x70);
    EXPECT_TRUE(saw(SUCCESS_AB));
    // The checks read the diskette through image, and the file now lies under its new name.
    image = later;
    expect_registered("AB", "");
}

// ONE.TXT and BIG.BIN lie before the folder SUB, whose directory lies beyond the end of
// the cut image, so the scan fails inside the walk.
struct CutImage : NewDisk {
    // In the usual 1.44 MB layout data begin at byte 16896. ONE.TXT takes 512 bytes and BIG.BIN
    // 1000448, so SUB's directory starts at 1017856, past the cut. The cut falls inside BIG.BIN's
    // data, while the root directory near the start stays readable. Changing the file sizes or
    // their order moves these positions.
    static constexpr size_t CUT_AT = 1010000;
    std::string whole;
    void SetUp() override {
        NewDisk::SetUp();
        make_image(1440);
        put_file("::/ONE.TXT", "one");
        put_file("::/BIG.BIN", std::string(1000000, 'b'));
        make_dir("::/SUB");
        put_file("::/SUB/INNER.TXT", "inner");
        // Stands after SUB in the root, so its absence from the catalogue shows that giving up
        // ends the walk instead of skipping one folder.
        put_file("::/AFTER.TXT", "after");
        whole = home + "whole.img";
        std::filesystem::copy_file(image, whole);
        std::filesystem::resize_file(image, CUT_AT);
    }
    // Puts back what the cut took away, keeping what was written before it.
    void mend() {
        // Appending puts the tail in its right place only while the image is still exactly CUT_AT
        // bytes long.
        std::string rest = file_text(whole).substr(CUT_AT);
        std::ofstream out(image, std::ios::binary | std::ios::app);
        out << rest;
    }
};

TEST_F(CutImage, GivingUpInTheScanStoresTheDiskAndSaysItIsOnlyPartlyCatalogued) {
    type_id("ab");
    insert_disk();
    // Four steps follow the insert question: the device error, Esc, the message about the partial
    // scan, then the comment. The disk record is stored even though the scan was given up.
    look_at_row(11);
    keys("\x1b"); // Cancel in the device error
    read_message();
    give_comment("");
    register_new_disk();
    // Guards the index below: seen[0] is the ID prompt, seen[1] the insert question and seen[2]
    // the device error.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_TRUE(contains(seen[2], " Disk operation error !")) << seen[2];
    EXPECT_TRUE(saw(INTERRUPTED_AB));
    EXPECT_TRUE(saw("Comment for disk AB"));
    EXPECT_FALSE(saw(SUCCESS_AB));
    EXPECT_EQ(keys_left(), 0);
    std::vector<FileRecord> stored = records_of("AB");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_STREQ(stored[0].name, "ONE.TXT");
    EXPECT_STREQ(stored[1].name, "BIG.BIN");
    std::vector<DiskRecord> disks = disk_records();
    ASSERT_EQ(disks.size(), 1u);
    EXPECT_STREQ(disks[0].disk_id, "AB");
    EXPECT_EQ(dos_open_file_count(), 0);
}

TEST_F(CutImage, RepeatAfterTheMediumIsWholeAgainFinishesTheScan) {
    type_id("ab");
    insert_disk();
    look_at_row(11);
    // The medium is made whole while the error box waits, so the Enter that follows repeats a read
    // that can now succeed.
    action([&] { mend(); });
    keys("\r");
    give_comment("");
    read_message();
    register_new_disk();
    EXPECT_TRUE(saw(" Disk operation error !"));
    EXPECT_TRUE(saw(SUCCESS_AB));
    EXPECT_FALSE(saw(INTERRUPTED_AB));
    expect_registered("AB", "");
}

// An earlier registration of AB that was killed in its scan left file records without a
// disk record; the new disk AB does not take them over.
TEST_F(NewDisk, FileRecordsOfAnUnfinishedRegistrationAreDropped) {
    small_disk("");
    // The stale records are spelled AB and ab, and both must go. KEEP.TXT of disk XY sits between
    // them and is expected to stay in the second slot, since records are freed in place and not
    // moved up.
    write_home_file("QM_FILES.DAT", file_bytes({.name = "STALE1.TXT", .disk_id = "AB"}) +
                                        file_bytes({.name = "KEEP.TXT", .disk_id = "XY"}) +
                                        file_bytes({.name = "STALE2.TXT", .disk_id = "ab"}));
    whole_registration("ab", "");
    register_new_disk();
    EXPECT_TRUE(saw(SUCCESS_AB));
    expect_registered("AB", "");
    std::vector<FileRecord> all = file_records();
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[1].deleted, 0);
    EXPECT_STREQ(all[1].name, "KEEP.TXT");
}

// A small tmpfs holding QM_FILES.DAT, filled up by a spare file; skipped when it cannot
// be mounted (not root).
struct FullDisk {
    // Declared before dir, whose initializer uses its path; members are initialized in order of
    // declaration.
    ScratchDir scratch;
    std::string dir = scratch.path + "full/";
    bool mounted = false;
    FullDisk() {
        std::filesystem::create_directory(dir);
        mounted =
            std::system(("mount -t tmpfs -o size=64k tmpfs " + dir + " 2>/dev/null").c_str()) == 0;
    }
    // The destructor's body runs before scratch is destroyed, so the mount is gone by the time the
    // folder around it is given up.
    ~FullDisk() {
        if (mounted) {
            std::system(("umount " + dir).c_str());
        }
    }
};

// QM_FILES.DAT on a disk that fills up during the scan: the write that fails is taken
// back, so the file ends at a whole record, and once space is freed New disk works again.
TEST_F(NewDisk, AFullDiskLeavesWholeRecordsAndTheCatalogueUsable) {
    FullDisk full;
    if (!full.mounted) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    make_image(1440);
    std::string many = full.scratch.path + "many/";
    std::filesystem::create_directory(many);
    for (int i = 0; i < 200; ++i) {
        make_host_file(many + "F" + std::to_string(i) + ".TXT", 1, "2001-01-01 00:00");
    }
    mtools("mcopy", image, "-s " + shell_quote(many) + " ::");
    std::string files = full.dir + "QM_FILES.DAT";
    // Creates the empty file that the next line copies onto the small disk.
    write_home_file("QM_FILES.DAT", "");
    std::filesystem::copy_file(home + "QM_FILES.DAT", files);
    // 64 KB less 56 KB. The scan runs out of space only if 200 records need more than these 8 KB,
    // that is, if a record is longer than 40 bytes.
    make_host_file(full.dir + "spare", 56 * 1024, "2001-01-01 00:00"); // 8 KB stay free
    place_data_file(&DataPaths::files, files);

    type_id("ab");
    insert_disk();
    // One Enter is enough to end the scan here, unlike the read error in CutImage, where Enter
    // repeats.
    read_message(); // " Disk operation error !"
    read_message(); // the scan was interrupted
    give_comment("");
    register_new_disk();
    EXPECT_TRUE(saw(" Disk operation error !"));
    EXPECT_TRUE(saw(INTERRUPTED_AB));
    EXPECT_FALSE(saw(SUCCESS_AB));
    uint64_t length = std::filesystem::file_size(files);
    // Some records must have been written before the disk filled up, or the check for whole
    // records would prove nothing.
    EXPECT_GT(length, 0u);
    EXPECT_EQ(length % FILE_RECORD_SIZE, 0u);

    std::filesystem::remove(full.dir + "spare");
    // AB was stored despite the interruption, so its marker would make New disk refuse CD as
    // another registered disk. The attributes are cleared first because the marker is read-only.
    mtools("mattrib", image, "-r -s -h ::/VRQAB");
    mtools("mdel", image, "::/VRQAB");
    seen.clear();
    whole_registration("cd", "");
    register_new_disk();
    EXPECT_TRUE(saw("Disk CD has been successfuly registered."));
    EXPECT_EQ(std::filesystem::file_size(files) % FILE_RECORD_SIZE, 0u);
    // The empty file made at the start still lies there, so the copy has to be allowed to
    // overwrite it.
    std::filesystem::copy_file(files, home + "QM_FILES.DAT",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(records_of("CD").size(), 200u);
}

// A catalogue that ends in a partial record from anywhere: its whole records count, and
// the stray tail is cut away by the first write.
TEST_F(NewDisk, AStrayPartialRecordIsCutAwayByTheNextWrite) {
    small_disk("");
    catalogue("XY");
    std::string kept = read_home_file("QM_FILES.DAT");
    write_home_file("QM_FILES.DAT", kept + "cut");
    write_home_file("QM_DISKS.DAT", read_home_file("QM_DISKS.DAT") + "stray");
    whole_registration("ab", "");
    register_new_disk();
    EXPECT_TRUE(saw(SUCCESS_AB));
    expect_registered("AB", "");
    std::string now = read_home_file("QM_FILES.DAT");
    // Three whole records: the one of XY and those of DATA.TXT and INNER.TXT. The three stray
    // bytes would make the size uneven if they had stayed.
    EXPECT_EQ(now.size(), 3 * FILE_RECORD_SIZE);
    EXPECT_EQ(now.substr(0, FILE_RECORD_SIZE), kept);
    EXPECT_EQ(read_home_file("QM_DISKS.DAT").size(), 2 * DISK_RECORD_SIZE);
}

// Not a FAT volume at all: the device error may be repeated as often as the user likes,
// and giving up leaves the catalogue as it was.
TEST_F(NewDisk, BadMediaAreReportedAndGivingUpChangesNothing) {
    // A full 360 KB of zeros (360 * 1024 bytes), a length that is no whole number of 512-byte
    // sectors, and an empty file.
    const std::string garbage[] = {std::string(368640, '\0'), std::string(1000, '\xF6'),
                                   std::string()};
    for (const std::string& bytes : garbage) {
        {
            // The block closes the stream, which writes the bytes out before the command reads the
            // image.
            std::ofstream out(image, std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        seen.clear();
        type_id("ab");
        insert_disk();
        look_at_row(11);
        // Two Enters repeat and the Esc below gives up, so the error has to appear three times for
        // no key to be left over.
        keys("\r\r");
        keys("\x1b");
        register_new_disk();
        EXPECT_TRUE(saw(" Disk operation error !")) << bytes.size();
        EXPECT_EQ(keys_left(), 0) << bytes.size();
        // Here the failure comes before anything is stored, in contrast to one inside the scan,
        // which keeps the disk and the files found so far.
        EXPECT_EQ(read_home_file("QM_DISKS.DAT"), "");
        EXPECT_EQ(read_home_file("QM_FILES.DAT"), "");
    }
}

TEST_F(NewDisk, AHostFolderRegistersUnderStableAliasesThatLeadBackToTheFiles) {
    std::string folder = home + "floppy/";
    std::vector<std::string> files = {"long file name.txt", "lower.txt", "Mixed.Case.Doc",
                                      "sub dir/inner file.text", "sub dir/x.txt"};
    std::filesystem::create_directories(folder + "sub dir");
    for (const std::string& name : files) {
        std::ofstream(folder + name, std::ios::binary) << name;
    }
    link_drive_a(folder);
    whole_registration("ab", "");

    register_new_disk();

    EXPECT_TRUE(saw(SUCCESS_AB));
    std::vector<FileRecord> stored = records_of("AB");
    ASSERT_EQ(stored.size(), files.size());
    std::vector<std::string> reached;
    for (const FileRecord& record : stored) {
        std::string dos_path = std::string("A:") + record.dir_path + record.name;
        for (char c : std::string(record.name)) {
            EXPECT_FALSE(c >= 'a' && c <= 'z') << record.name;
        }
        EXPECT_LE(std::strlen(record.name), 12u);
        int handle = -1;
        ASSERT_EQ(dos_open(dos_path.c_str(), OPEN_READ, handle), DOS_OK) << dos_path;
        char content[64] = {};
        uint32_t done = 0;
        dos_read(handle, content, sizeof content - 1, done);
        dos_close(handle);
        reached.emplace_back(content, done);
        EXPECT_EQ(record.size, done) << dos_path;
    }
    std::sort(reached.begin(), reached.end());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(reached, files);
    char found[MARKER_ID_SIZE] = "";
    EXPECT_TRUE(find_disk_marker(found));
    EXPECT_STREQ(found, "AB");

    // A second scan of the same folder gives every file the same name again.
    EXPECT_EQ(scan_disk("CD"), ScanOutcome::COMPLETE);
    commit_scanned_files();
    std::vector<FileRecord> again = records_of("CD");
    ASSERT_EQ(again.size(), stored.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        EXPECT_STREQ(again[i].name, stored[i].name);
        EXPECT_STREQ(again[i].dir_path, stored[i].dir_path);
    }
}

TEST_F(NewDisk, EscInTheCommentPromptStoresTheCommentOffered) {
    small_disk("");
    type_id("ab");
    insert_disk();
    // Esc drops the text already typed. A new disk is offered an empty comment, so an empty one is
    // stored.
    keys("never stored\x1b");
    read_message();
    register_new_disk();
    EXPECT_TRUE(saw(SUCCESS_AB));
    expect_registered("AB", "");
}

TEST_F(NewDisk, RunsFromTheDiskMenu) {
    change_setting(&Settings::save_on_exit, false);
    close_about_at_start();
    reset_main_menu_state();
    refresh_menu_values();
    small_disk("");
    key(alt_key('D'));
    keys("n");
    whole_registration("m1", "from the menu");
    key(KEY_F10);
    keys("y");
    run_main_menu();
    EXPECT_TRUE(saw("Disk M1 has been successfuly registered."));
    expect_registered("M1", "from the menu");
}

// No room for the marker in the root: the disk is catalogued without one.
TEST_F(NewDisk, AFullRootDirectoryIsCataloguedWithoutMarker) {
    make_image(1440, 12, "-r 16"); // one sector of root entries, the label in the first
    for (int i = 0; i < 15; ++i) {
        put_file("::/F" + std::to_string(i), std::to_string(i));
    }
    // The ordinary script is enough, since the marker that cannot be created opens no box of its
    // own.
    whole_registration("ab", "");
    register_new_disk();
    EXPECT_TRUE(saw(SUCCESS_AB));
    EXPECT_EQ(records_of("AB").size(), 15u);
    expect_records_match_listing("AB");
    char found[MARKER_ID_SIZE] = "";
    EXPECT_FALSE(find_disk_marker(found));
    ASSERT_EQ(disk_records().size(), 1u);
    EXPECT_TRUE(volume_is_clean());
}

} // namespace
