// F8 with the diskette: files deleted from real FAT images and host folders, markers
// removed, each only on the diskette that carries the entry's marker.
#include "browse/browse_commands.h"
#include "browse/disk_list.h"
#include "browse/diskette_deletion.h"
#include "browse/file_list.h"
#include "catalog/content_hashes.h"
#include "catalog/records.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/terminal/keyboard.h"
#include "register/directory_scan.h"
#include "register/register_session.h"
#include "support/fat_tools.h"
#include "support/record_builders.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// "A:" + a 46-character folder + "ABCD.TXT": 56 characters.
const char* const DEEP_DIR = "/LEVELONE/LEVELTWO/LEVELTRE/LEVELFOU/LEVELFIV";

struct DisketteDeletion : RegisterSession {
    // Marks the image as disk `id`, scans it into the catalogue and stores its record with
    // a free space that is out of date, so a new measurement shows.
    void catalogue_image(const char* id, const char* comment) {
        std::string marker = std::string("::/VRQ") + id;
        put_file(marker, "");
        set_attributes(marker, "+h +s +r");
        ASSERT_EQ(scan_disk(id), ScanOutcome::COMPLETE);
        commit_scanned_files();
        add_disk_record(id, comment, 1);
    }

    // Appends by rewriting the whole file with one more record at its end, so records keep the
    // order in which a test adds them. The capacity is 1440 whatever image is in use.
    void add_disk_record(const char* id, const char* comment, uint32_t free_bytes) const {
        write_home_file(
            "QM_DISKS.DAT",
            read_home_file("QM_DISKS.DAT") +
                disk_bytes(
                    {.id = id, .comment = comment, .capacity_kb = 1440, .free_bytes = free_bytes}));
    }

    // Puts a record in the catalogue without a scan and without looking for the file. That is how
    // a test gets a path into the database which names something outside the diskette.
    void add_file_record(const char* id, const char* dir_path, const char* name) const {
        write_home_file("QM_FILES.DAT",
                        read_home_file("QM_FILES.DAT") +
                            file_bytes({.name = name, .disk_id = id, .dir_path = dir_path}));
    }

    // Checks the open dialog's message line, then answers.
    void answer(const std::string& text, const std::string& key) {
        // The text is captured by value because the check runs later, inside the list, when
        // answer() has long returned. It is queued ahead of the key, so it sees the dialog while
        // it still waits.
        action([text] {
            std::string line = trimmed(row_text(11));
            EXPECT_TRUE(contains(line, text)) << "expected: " << text << "\nscreen row: " << line;
        });
        keys(key);
    }

    // The comment editor of the new measurement, with the old comment offered; Enter.
    void keep_disk_comment(const std::string& prompt, const std::string& comment) {
        // The old comment is looked for with a blank before it, so with an empty comment the
        // second check asks for no more than a blank on row 13.
        action([prompt, comment] {
            EXPECT_TRUE(contains(row_text(12), prompt)) << row_text(12);
            EXPECT_TRUE(contains(row_text(13), " " + comment)) << row_text(13);
        });
        // Enter alone takes the offered comment over unchanged, which lets a test prove that the
        // comment survives the new measurement.
        keys("\r");
    }

    // mdir finds the file on the image.
    bool image_lists(const std::string& dir, const std::string& name) const {
        // The exit status of mdir is the answer: it isn't 0 when nothing matches. The -a makes it
        // list hidden files too, without which a marker would seem to be missing.
        int status = 0;
        // For the root the folder part is dropped, giving "::/A.TXT" instead of a doubled slash.
        std::string path = "::" + (dir == "/" ? "" : dir) + "/" + name;
        mtools("mdir -a", image, shell_quote(path), &status);
        return status == 0;
    }

    // Passes over records marked deleted, so an old record with the same ID can't be taken for the
    // one in use.
    DiskRecord disk_in_use(const char* id) const {
        for (const DiskRecord& disk : disk_records()) {
            if (disk.deleted == 0 && disk_ids_equal(disk.disk_id, id)) {
                return disk;
            }
        }
        // ASSERT can't be used in a function that returns a value. The failure is noted and an
        // empty record goes back, so the caller's own comparisons still run.
        ADD_FAILURE() << "disk " << id << " is not in the catalogue";
        return {};
    }
};

TEST_F(DisketteDeletion, DeletesTheFileFromTheImageAndMeasuresTheDiskAgain) {
    make_image(1440);
    make_dir("::/DOCS");
    put_file("::/DOCS/A.TXT", std::string(3000, 'a')); // six clusters of 512 bytes
    put_file("::/DOCS/B.TXT", "b");
    catalogue_image("0001", "Letters");
    uint64_t free_before = mdir_free_bytes(image);

    key(KEY_F8);
    answer("Delete file A.TXT from database ?", "y");
    answer("Delete A:\\DOCS\\A.TXT from disk ?", "y");
    keep_disk_comment("Comment for disk 0001", "Letters");
    action([] { EXPECT_TRUE(contains(row_text(4), "b       .txt")) << row_text(4); });
    keys("\x1b");
    show_file_list(FileListMode::OF_DISK, "0001", DISK_FILES_CAPACITY);

    EXPECT_FALSE(image_lists("/DOCS", "A.TXT"));
    EXPECT_TRUE(image_lists("/DOCS", "B.TXT"));
    EXPECT_TRUE(volume_is_clean());
    EXPECT_EQ(mdir_free_bytes(image), free_before + 3072);
    DiskRecord disk = disk_in_use("0001");
    EXPECT_EQ(disk.free_bytes, free_before + 3072);
    EXPECT_STREQ(disk.comment, "Letters");
    ASSERT_EQ(records_of("0001").size(), 1u);
    EXPECT_STREQ(records_of("0001")[0].name, "B.TXT");
    EXPECT_EQ(keys_left(), 0);
    EXPECT_EQ(dos_open_file_count(), 0);
}

TEST_F(DisketteDeletion, TheContentHashOfTheDeletedFileGoesFirstAndNoOther) {
    make_image(1440);
    put_file("::/A.TXT", "a");
    put_file("::/B.TXT", "b");
    catalogue_image("0001", "");
    FileRecord a = records_of("0001")[0];
    FileRecord b = records_of("0001")[1];
    const ContentHash kept{"0001", "\\", "B.TXT", b.size, b.date, 0xB};
    store_content_hashes({{"0001", "\\", "A.TXT", a.size, a.date, 0xA}, kept});

    key(KEY_F8);
    answer("Delete file A.TXT from database ?", "y");
    answer("Delete A:\\A.TXT from disk ?", "n");
    keys("\x1b");
    show_file_list(FileListMode::OF_DISK, "0001", DISK_FILES_CAPACITY);

    EXPECT_TRUE(image_lists("/", "A.TXT"));
    EXPECT_EQ(load_content_hashes(), (std::vector<ContentHash>{kept}));
    ASSERT_EQ(records_of("0001").size(), 1u);
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(DisketteDeletion, AReadOnlyHiddenSystemFileIsDeletedAllTheSame) {
    make_image(720);
    put_file("::/LOCKED.SYS", std::string(700, 'l'));
    set_attributes("::/LOCKED.SYS", "+r +h +s");
    catalogue_image("RO", "");
    key(KEY_F8);
    answer("Delete file LOCKED.SYS from database ?", "y");
    answer("Delete A:\\LOCKED.SYS from disk ?", "y");
    keep_disk_comment("Comment for disk RO", "");
    answer("Database is empty.", "\r");
    show_file_list(FileListMode::OF_DISK, "RO", DISK_FILES_CAPACITY);
    EXPECT_FALSE(image_lists("/", "LOCKED.SYS"));
    EXPECT_TRUE(volume_is_clean());
    EXPECT_EQ(disk_in_use("RO").free_bytes, mdir_free_bytes(image));
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(DisketteDeletion, APathOverFiftyFiveCharactersGetsTheShortQuestionAndNoKeepsTheDiskette) {
    make_image(1440);
    std::string deep = "::";
    for (const char* level : {"/LEVELONE", "/LEVELTWO", "/LEVELTRE", "/LEVELFOU", "/LEVELFIV"}) {
        deep += level;
        make_dir(deep);
    }
    put_file(std::string("::") + DEEP_DIR + "/ABCD.TXT", "deep");
    catalogue_image("0001", "Deep");
    std::string image_before = read_host_file(image);
    std::string disks_before = read_home_file("QM_DISKS.DAT");
    key(KEY_F8);
    answer("Delete file ABCD.TXT from database ?", "y");
    answer("Delete file from disk ?", "n");
    answer("Database is empty.", "\r");
    show_file_list(FileListMode::OF_DISK, "0001", DISK_FILES_CAPACITY);
    EXPECT_EQ(read_host_file(image), image_before);
    EXPECT_EQ(read_home_file("QM_DISKS.DAT"), disks_before);
    EXPECT_TRUE(records_of("0001").empty()) << "the catalogue entry is gone all the same";
    EXPECT_EQ(keys_left(), 0);
}

// The question with the path is asked only when the whole of it fits the dialog's line.
TEST_F(DisketteDeletion, TheQuestionIsAlwaysShownWhole) {
    struct Case {
        const char* id;
        const char* name; // in DEEP_DIR, after "A:" 47 characters of folder and blank
        const char* question;
    };
    const Case cases[] = {
        {"52", "A.TX",
         "Delete A:\\LEVELONE\\LEVELTWO\\LEVELTRE\\LEVELFOU\\LEVELFIV\\A.TX from disk ?"},
        {"53", "A.TXT", "Delete file from disk ?"},
        {"55", "ABC.TXT", "Delete file from disk ?"},
    };
    for (const Case& c : cases) {
        make_image(1440);
        std::string deep = "::";
        for (const char* level :
             {"/LEVELONE", "/LEVELTWO", "/LEVELTRE", "/LEVELFOU", "/LEVELFIV"}) {
            deep += level;
            make_dir(deep);
        }
        put_file(deep + "/" + c.name, "deep");
        catalogue_image(c.id, "Deep");
        key(KEY_F8);
        answer(std::string("Delete file ") + c.name + " from database ?", "y");
        std::string question = c.question;
        action([question] {
            // The dialog's line between its double frame.
            std::string row = row_text(11);
            size_t left = row.find('\xBA');
            size_t right = row.rfind('\xBA');
            ASSERT_LT(left, right) << row;
            EXPECT_EQ(trimmed(row.substr(left + 1, right - left - 1)), question) << row;
        });
        keys("n");
        answer("Database is empty.", "\r");
        show_file_list(FileListMode::OF_DISK, c.id, DISK_FILES_CAPACITY);
        EXPECT_EQ(keys_left(), 0) << c.id;
    }
}

TEST_F(DisketteDeletion, TheWrongDisketteIsRefusedUntilTheRightOneIsInsertedOrCancel) {
    make_image(1440);
    put_file("::/ONE.TXT", "1");
    put_file("::/TWO.TXT", "2");
    catalogue_image("0001", "Mine");
    std::string right = image;
    std::string other = home + "b.img";
    make_fat_image(other, 360, 12);
    mtools("mcopy", other, "/dev/null ::/VRQ0002");
    std::string bare = home + "c.img";
    make_fat_image(bare, 360, 12);
    std::string other_before = read_host_file(other);

    // Cancel: nothing leaves any diskette.
    action([&] { link_drive_a(other); });
    key(KEY_F8);
    answer("Delete file ONE.TXT from database ?", "y");
    answer("Delete A:\\ONE.TXT from disk ?", "y");
    answer("This is not disk 0001 !", "\x1b");
    // Change disk: a diskette without marker, then the right one.
    action([&] { link_drive_a(bare); });
    key(KEY_F8);
    answer("Delete file TWO.TXT from database ?", "y");
    answer("Delete A:\\TWO.TXT from disk ?", "y");
    answer("This is not disk 0001 !", "d");
    action([&] { link_drive_a(right); });
    answer("This is not disk 0001 !", "d");
    keep_disk_comment("Comment for disk 0001", "Mine");
    answer("Database is empty.", "\r");
    show_file_list(FileListMode::OF_DISK, "0001", DISK_FILES_CAPACITY);

    EXPECT_EQ(read_host_file(other), other_before);
    EXPECT_TRUE(image_lists("/", "ONE.TXT"));
    EXPECT_FALSE(image_lists("/", "TWO.TXT"));
    EXPECT_TRUE(volume_is_clean());
    EXPECT_EQ(keys_left(), 0);
}

// The same refusal in the disk list. Deleting a disk takes its record, its file records and its
// marker, but leaves the files on the diskette.
TEST_F(DisketteDeletion, TheMarkerLeavesOnlyTheDisketteOfTheDeletedDisk) {
    make_image(1440);
    put_file("::/KEEP.TXT", "k");
    catalogue_image("0001", "Old");
    std::string right = image;
    std::string other = home + "b.img";
    make_fat_image(other, 360, 12);
    mtools("mcopy", other, "/dev/null ::/VRQ0002");
    std::string other_before = read_host_file(other);

    action([&] { link_drive_a(other); });
    key(KEY_F8);
    answer("Delete disk 0001 from database ?", "y");
    answer("Delete disk's ID: 0001 ?", "y");
    // Enter says that the disk is in, while the drive still holds the one with ID 0002. The marker
    // found there decides, not the answer.
    answer("Insert disk for drive A:", "\r");
    answer("This is not disk 0001 !", "d");
    action([&] { link_drive_a(right); });
    answer("This is not disk 0001 !", "d");
    answer("Database is empty !", "\r");
    show_disk_list();

    EXPECT_EQ(read_host_file(other), other_before);
    EXPECT_FALSE(image_lists("/", "VRQ0001"));
    EXPECT_TRUE(image_lists("/", "KEEP.TXT"));
    EXPECT_TRUE(volume_is_clean());
    EXPECT_TRUE(records_of("0001").empty());
    EXPECT_EQ(keys_left(), 0);
}

// A folder and a name as a record holds them, and whether the pair may be turned into a path on
// the drive.
struct SoundPathCase {
    const char* dir_path;
    const char* name;
    bool sound;
};

// A folder has to begin and end with a backslash, with no empty part and no "." or ".." between. A
// name holds at most 8 characters and an extension of 3, so A.TEXT fails by one letter. Slashes,
// colons and control characters fail in either, since on the host they could lead elsewhere.
TEST(CataloguedPath, OnlyFoldersAndNamesADiskettesDirectoryCanHoldPass) {
    const SoundPathCase cases[] = {
        {"\\", "README.TXT", true},
        {"\\GAMES\\CHESS\\", "CHESS.EXE", true},
        {"\\LONGNA~1\\", "A$B-C~1.{X}", true},
        {"\\", "NOEXT", true},
        {"\\..\\", "VICTIM.TXT", false},
        {"\\GAMES\\..\\..\\", "X.TXT", false},
        {"\\.\\", "X.TXT", false},
        {"\\", "..", false},
        {"\\", "../X", false},
        {"\\A/B\\", "X.TXT", false},
        {"\\\\", "X.TXT", false},
        {"\\GAMES\\\\ETC\\", "X.TXT", false},
        {"GAMES\\", "X.TXT", false},
        {"\\GAMES", "X.TXT", false},
        {"", "X.TXT", false},
        {"\\", "", false},
        {"\\", "A\\B.TXT", false},
        {"\\", "TAB\t.TXT", false},
        {"\\BELL\x07\\", "X.TXT", false},
        {"\\", "TOOLONGNAME.TXT", false},
        {"\\", "A.TEXT", false},
        {"\\C:\\", "X.TXT", false},
    };
    for (const SoundPathCase& c : cases) {
        EXPECT_EQ(is_sound_catalogued_path(c.dir_path, c.name), c.sound)
            << c.dir_path << " + " << c.name;
    }
}

// Drive A: is a host folder `floppy/` inside the program directory; the victims lie beside it.
struct HostFolderDeletion : DisketteDeletion {
    std::string floppy;
    std::string victim;

    // The session is set up first because the paths below are built on its home directory.
    void SetUp() override {
        DisketteDeletion::SetUp();
        floppy = home + "floppy/";
        fs::create_directories(floppy);
        link_drive_a(floppy);
        std::ofstream(floppy + "VRQ0001").put('\0');
        victim = home + "VICTIM.TXT";
        // The victim is made read-only next, so code that clears the read-only state before
        // deleting would show in its permissions even if the contents stayed whole.
        std::ofstream(victim) << "keep me";
        ::chmod(victim.c_str(), 0444);
        add_disk_record("0001", "Folder", 1);
    }

    // Only adds the record and queues F8 with the first yes. The caller queues the remaining
    // answers and then opens the list.
    void delete_record_from_disk(const char* dir_path, const char* name) {
        add_file_record("0001", dir_path, name);
        key(KEY_F8);
        answer(std::string("Delete file ") + name + " from database ?", "y");
    }

    // The contents and the permission bits are checked apart, because a change of mode made
    // through a link leaves the contents alone.
    void expect_victim_untouched() const {
        EXPECT_EQ(read_host_file(victim), "keep me");
        struct stat info {};
        ASSERT_EQ(::stat(victim.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0444u) << "the victim's permissions changed";
    }
};

// Joined to the drive's folder the path would name the victim itself. It is refused right after
// the database question: no question about the disk is asked, and the entry goes all the same.
TEST_F(HostFolderDeletion, ARecordPointingAboveTheFolderDeletesNothing) {
    delete_record_from_disk("\\..\\", "VICTIM.TXT");
    answer("Wrong file path in database !", "\r");
    answer("Database is empty.", "\r");
    show_all_files();
    expect_victim_untouched();
    EXPECT_TRUE(fs::exists(floppy + "VRQ0001"));
    EXPECT_EQ(disk_in_use("0001").free_bytes, 1u) << "nothing was measured";
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(HostFolderDeletion, ALinkToAFileOutsideIsDeletedAsTheLinkItself) {
    fs::create_symlink(victim, floppy + "LINK.TXT");
    delete_record_from_disk("\\", "LINK.TXT");
    answer("Delete A:\\LINK.TXT from disk ?", "y");
    keep_disk_comment("Comment for disk 0001", "Folder");
    answer("Database is empty.", "\r");
    show_all_files();
    // is_symlink looks at the link itself. A check with exists would follow it and tell about the
    // victim instead.
    EXPECT_FALSE(fs::is_symlink(floppy + "LINK.TXT"));
    expect_victim_untouched();
    EXPECT_EQ(keys_left(), 0);
}

// Each part of the path is a proper name, so it passes the test on the text and the disk question
// is asked. The link shows only when the folder is looked up, and the deletion ends in a disk
// error with no new measurement after it.
TEST_F(HostFolderDeletion, AFolderLinkLeadingOutsideIsNotFollowed) {
    fs::create_directory_symlink(home, floppy + "OUT");
    delete_record_from_disk("\\OUT\\", "VICTIM.TXT");
    answer("Delete A:\\OUT\\VICTIM.TXT from disk ?", "y");
    answer("Disk operation error !", "\r");
    answer("Database is empty.", "\r");
    show_all_files();
    expect_victim_untouched();
    EXPECT_TRUE(fs::exists(victim));
    EXPECT_EQ(keys_left(), 0);
}

} // namespace
