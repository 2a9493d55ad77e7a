// Update on real FAT images changed by mtools between the registration and the update.
#include "register/update_disk.h"

#include "catalog/content_hashes.h"
#include "catalog/records.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/host/system.h"
#include "register/directory_scan.h"
#include "register_session.h"
#include "support/fat_tools.h"
#include "support/record_builders.h"

#include <cstring>
#include <map>
#include <string>

namespace {

const char* const COMPLETED_AB = "Updating disk AB completed !";
const char* const NOT_REGISTERED = "This disk is not registered in database. Use 'New disk'.";
const char* const NO_MEMORY = "Not enough memory for this option !";

struct UpdateDisk : RegisterSession {
    // mark("AB") creates the root file VRQAB and makes it hidden, system and read-only; the tests
    // use the same call with an id that has no disk record.
    void mark(const char* id) {
        std::string marker = std::string("::/VRQ") + id;
        put_file(marker, "");
        set_attributes(marker, "+h +s +r");
    }

    // Registers the image as disk AB: marker, scanned file records, a disk record with a
    // free space that is out of date.
    void catalogue_as_ab(const char* comment) {
        mark("AB");
        ASSERT_EQ(scan_disk("AB"), ScanOutcome::COMPLETE);
        commit_scanned_files();
        append_disk({.id = "AB", .comment = comment, .capacity_kb = 1, .free_bytes = 7});
    }

    // Rewrites the whole file with the new record at its end, so the records before it keep their
    // bytes and their order.
    void append_disk(const DiskFields& disk) const {
        write_home_file("QM_DISKS.DAT", read_home_file("QM_DISKS.DAT") + disk_bytes(disk));
    }

    // Gives every catalogued file of AB the comment named for its folder and name.
    void comment_files(const std::map<std::string, std::string>& comments) const {
        std::string bytes = read_home_file("QM_FILES.DAT");
        // Each record is decoded, changed and encoded back over its own bytes, so neither the
        // order nor the length of the file changes. Bytes at the end that do not fill a record are
        // left alone.
        for (size_t at = 0; at + FILE_RECORD_SIZE <= bytes.size(); at += FILE_RECORD_SIZE) {
            auto* raw = reinterpret_cast<uint8_t*>(bytes.data() + at);
            FileRecord record{};
            decode_file_record(raw, record);
            // The key is the folder path with its closing backslash, followed by the name: "\SUB\"
            // and "STAYS.TXT" give "\SUB\STAYS.TXT". The disk id plays no part in the lookup, and
            // a record without an entry in the map keeps its comment.
            auto found = comments.find(std::string(record.dir_path) + record.name);
            if (found != comments.end()) {
                copy_text_field(record.comment, found->second.c_str(), FILE_COMMENT_SIZE);
                encode_file_record(record, raw);
            }
        }
        write_home_file("QM_FILES.DAT", bytes);
    }

    // Two records with the same folder and name would fall together in this map, so the number of
    // records has to be checked apart from it, as expect_ab_matches_image does.
    std::map<std::string, std::string> comments_of_ab() const {
        std::map<std::string, std::string> out;
        for (const FileRecord& record : records_of("AB")) {
            out[std::string(record.dir_path) + record.name] = record.comment;
        }
        return out;
    }

    // Queues a look at row 11 and then the key, so the look takes place while the program waits
    // for that key. The text is captured by value because the action runs after this call has
    // returned. A wrong text fails the test but does not stop the script: the key is typed all the
    // same.
    void answer(const std::string& text, const std::string& key) {
        action([text] {
            EXPECT_TRUE(contains(trimmed(row_text(11)), text))
                << "expected: " << text << "\nrow 11: " << trimmed(row_text(11));
        });
        keys(key);
    }

    void start_update() {
        answer("Insert disk for drive A:", "\r");
        answer("This is disk AB", "\r");
    }

    // The disk comment offered with its previous text; Esc keeps it.
    void keep_comment_with_esc(const std::string& previous) {
        // The title is expected on row 12 and the old comment on row 13 after a blank. With an
        // empty comment the second check asks for no more than that blank.
        action([previous] {
            EXPECT_TRUE(contains(row_text(12), "Comment for disk AB")) << row_text(12);
            EXPECT_TRUE(contains(row_text(13), " " + previous)) << row_text(13);
        });
        keys("\x1b");
    }

    // An update may leave a deleted record beside the new one, so only records not marked deleted
    // count. A result of 1 rules out both a lost disk and a disk entered twice.
    int disks_in_use(const char* id) const {
        int count = 0;
        for (const DiskRecord& disk : disk_records()) {
            count += disk.deleted == 0 && disk_ids_equal(disk.disk_id, id) ? 1 : 0;
        }
        return count;
    }

    DiskRecord disk_ab() const {
        for (const DiskRecord& disk : disk_records()) {
            if (disk.deleted == 0 && std::strcmp(disk.disk_id, "AB") == 0) {
                return disk;
            }
        }
        // Without a record in use, the caller gets one filled with zeros; disks_in_use tells that
        // case apart from a real record.
        return {};
    }

    void expect_ab_matches_image(const char* comment) const {
        EXPECT_EQ(disks_in_use("AB"), 1);
        EXPECT_STREQ(disk_ab().comment, comment);
        EXPECT_EQ(disk_ab().free_bytes, mdir_free_bytes(image));
        // Two sectors of 512 bytes make one KB: a 1440 KB image has 2880 sectors, and 2880 / 2 =
        // 1440.
        EXPECT_EQ(disk_ab().capacity_kb, boot_total_sectors() / 2);
        std::vector<ListedFile> listed = listed_files();
        std::vector<FileRecord> stored = records_of("AB");
        // Both lists are compared index by index, so the stored order counts too. A different
        // length leaves this function at once, before the loop could read past the shorter list;
        // the calling test carries on.
        ASSERT_EQ(stored.size(), listed.size());
        for (size_t i = 0; i < listed.size(); ++i) {
            EXPECT_EQ(stored[i].dir_path, listed[i].dir_path) << i;
            EXPECT_EQ(stored[i].name, listed[i].name) << i;
            EXPECT_EQ(stored[i].size, listed[i].size) << listed[i].name;
            EXPECT_EQ(stored[i].date, listed[i].date) << listed[i].name;
        }
        EXPECT_EQ(dos_open_file_count(), 0);
    }
};

TEST_F(UpdateDisk, KeepsTheCommentsOfFilesStillInTheirFolderUnderTheirName) {
    make_image(1440);
    put_file("::/KEEP.TXT", "keep");
    put_file("::/CHANGED.DOC", "short", "1995-05-05 05:05:05");
    put_file("::/GONE.TXT", "gone");
    make_dir("::/SUB");
    make_dir("::/OTHER");
    put_file("::/SUB/MOVED.TXT", "moved");
    put_file("::/SUB/STAYS.TXT", "stays");
    catalogue_as_ab("Work disk");
    comment_files({{"\\KEEP.TXT", "kept as it was"},
                   {"\\CHANGED.DOC", "kept though changed"},
                   {"\\GONE.TXT", "lost with the file"},
                   {"\\SUB\\MOVED.TXT", "lost with the move"},
                   {"\\SUB\\STAYS.TXT", "kept below"}});

    // Size and date both change while folder and name stay, which shows that a comment is carried
    // over by folder and name alone.
    put_file("::/CHANGED.DOC", std::string(4000, 'c'), "2004-04-04 04:04:04");
    mtools("mdel", image, "::/GONE.TXT");
    // The name stays the same and only the folder changes, so the comment must not follow the
    // file.
    mtools("mmove", image, "::/SUB/MOVED.TXT ::/OTHER/MOVED.TXT");
    put_file("::/OTHER/NEW.TXT", "new");
    // The whole dialogue has to be queued before update_disk runs, in the order in which the
    // program asks.
    start_update();
    keep_comment_with_esc("Work disk");
    answer(COMPLETED_AB, "\r");

    update_disk();

    expect_ab_matches_image("Work disk");
    std::map<std::string, std::string> expected{{"\\KEEP.TXT", "kept as it was"},
                                                {"\\CHANGED.DOC", "kept though changed"},
                                                {"\\SUB\\STAYS.TXT", "kept below"},
                                                {"\\OTHER\\MOVED.TXT", ""},
                                                {"\\OTHER\\NEW.TXT", ""}};
    EXPECT_EQ(comments_of_ab(), expected);
    // No keys left means that the program asked as many questions as were scripted, so the check
    // queued with each answer has run.
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(UpdateDisk, TheDisksContentHashesGoSinceTheNewRecordsAreReadWithout) {
    make_image(1440);
    put_file("::/KEEP.TXT", "keep");
    catalogue_as_ab("");
    // This hash differs from the one of AB in its disk id and agrees in folder, name, size and
    // date. Its survival shows that hashes are dropped by disk and not by file. The size 4 is the
    // length of "keep".
    const ContentHash other{"CD", "\\", "KEEP.TXT", 4, records_of("AB")[0].date, 5};
    store_content_hashes({{"AB", "\\", "KEEP.TXT", 4, records_of("AB")[0].date, 5}, other});
    start_update();
    keep_comment_with_esc("");
    answer(COMPLETED_AB, "\r");

    update_disk();

    expect_ab_matches_image("");
    EXPECT_EQ(load_content_hashes(), (std::vector<ContentHash>{other}));
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(UpdateDisk, TheTableGrowsPastTenEntriesAndEveryCommentSurvives) {
    make_image(1440);
    std::map<std::string, std::string> comments;
    for (int i = 0; i < 33; ++i) {
        std::string name = "F" + std::to_string(i) + ".TXT";
        put_file("::/" + name, std::to_string(i));
        // Each comment carries the number of its file, F17.TXT getting "comment 17", so a comment
        // that lands on the wrong file shows up as well as a lost one.
        comments["\\" + name] = "comment " + std::to_string(i);
    }
    catalogue_as_ab("");
    comment_files(comments);
    start_update();
    keep_comment_with_esc("");
    answer(COMPLETED_AB, "\r");

    update_disk();

    expect_ab_matches_image("");
    EXPECT_EQ(comments_of_ab(), comments);
    EXPECT_EQ(keys_left(), 0);
}

struct TableLimitCase {
    int catalogued;
    bool updates;
};

struct UpdateTableLimit : UpdateDisk, ::testing::WithParamInterface<TableLimitCase> {};

TEST_P(UpdateTableLimit, FiveHundredTwentyNineFilesUpdateAndFiveHundredThirtyDoNot) {
    make_image(360);
    put_file("::/ONLY.TXT", "one");
    mark("AB");
    std::string files;
    for (int i = 0; i < GetParam().catalogued; ++i) {
        // Counting from 10000 keeps each name at eight characters, OLD10000 to OLD10529 at most,
        // which is the limit of an 8.3 name.
        std::string name = "OLD" + std::to_string(10000 + i) + ".TXT";
        files += file_bytes({.name = name.c_str(), .disk_id = "AB"});
    }
    // The records are written straight to the file, with no such files on the image. An update
    // that succeeds must therefore replace all 529 of them with the single ONLY.TXT.
    write_home_file("QM_FILES.DAT", files);
    append_disk({.id = "AB", .comment = "many"});
    std::string disks_before = read_home_file("QM_DISKS.DAT");
    start_update();
    if (GetParam().updates) {
        keep_comment_with_esc("many");
        answer(COMPLETED_AB, "\r");
    } else {
        // The refusal comes after the disk has been recognised but before its comment is offered,
        // and both data files must then be byte for byte as they were.
        answer(NO_MEMORY, "\r");
    }

    update_disk();

    if (GetParam().updates) {
        expect_ab_matches_image("many");
    } else {
        EXPECT_EQ(read_home_file("QM_FILES.DAT"), files);
        EXPECT_EQ(read_home_file("QM_DISKS.DAT"), disks_before);
    }
    EXPECT_EQ(keys_left(), 0);
}

// The two values lie on either side of the limit, so a change of the table's size by a single
// entry fails one of them.
INSTANTIATE_TEST_SUITE_P(Limit, UpdateTableLimit,
                         ::testing::Values(TableLimitCase{529, true}, TableLimitCase{530, false}));

TEST_F(UpdateDisk, ADisketteWithoutMarkerOrWithAnUnknownOneIsNotRegistered) {
    make_image(360);
    put_file("::/A.TXT", "a");
    append_disk({.id = "AB"});
    std::string disks_before = read_home_file("QM_DISKS.DAT");
    // A marker stays on the image once it is set, so the pass without one has to come first. The
    // second pass has a marker whose id matches no disk record.
    for (const char* marker : {"", "0009"}) {
        if (*marker) {
            mark(marker);
        }
        answer("Insert disk for drive A:", "\r");
        answer(NOT_REGISTERED, "\r");
        update_disk();
        EXPECT_EQ(read_home_file("QM_DISKS.DAT"), disks_before) << marker;
        EXPECT_EQ(read_home_file("QM_FILES.DAT"), "") << marker;
        EXPECT_EQ(keys_left(), 0) << marker;
    }
}

TEST_F(UpdateDisk, NoMemoryForTheTableEndsBeforeAnyQuestion) {
    set_memory_budget(100);
    // No image is made and no insert question is scripted: the message has to be the first thing
    // on row 11.
    answer(NO_MEMORY, "\r");
    update_disk();
    set_memory_budget(-1);
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(UpdateDisk, CancelAtEitherQuestionChangesNothing) {
    make_image(360);
    put_file("::/A.TXT", "a");
    catalogue_as_ab("c");
    std::string before = read_home_file("QM_DISKS.DAT") + read_home_file("QM_FILES.DAT");
    // Esc ends the first run at the insert question; the second run starts over and is ended by
    // the letter c at the next one.
    answer("Insert disk for drive A:", "\x1b");
    update_disk();
    answer("Insert disk for drive A:", "\r");
    answer("This is disk AB", "c");
    update_disk();
    EXPECT_EQ(read_home_file("QM_DISKS.DAT") + read_home_file("QM_FILES.DAT"), before);
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(UpdateDisk, AScanCutShortKeepsTheOldFileListAndSaysSo) {
    make_image(1440);
    put_file("::/KEEP.TXT", "keep");
    catalogue_as_ab("Work");
    comment_files({{"\\KEEP.TXT", "precious"}});
    put_file("::/NEW.TXT", "new");
    std::vector<FileRecord> old_files = records_of("AB");
    start_update();
    // The diskette leaves the drive while the user edits the comment: the scan finds no
    // drive, and Cancel in the not-ready question ends it. The comment typed goes with the
    // update, and the message says so.
    action([this] { link_drive_a(home + "nowhere.img"); });
    keys(" typed\r");
    answer("Drive A: is not ready !", "\x1b");
    answer("Updating disk AB interrupted.  Its old file list and comment are kept.", "\r");

    update_disk();

    std::vector<FileRecord> now = records_of("AB");
    ASSERT_EQ(now.size(), old_files.size());
    EXPECT_STREQ(now[0].name, "KEEP.TXT");
    EXPECT_STREQ(now[0].comment, "precious");
    EXPECT_EQ(disks_in_use("AB"), 1);
    EXPECT_STREQ(disk_ab().comment, "Work");
    EXPECT_EQ(keys_left(), 0);
    EXPECT_EQ(dos_open_file_count(), 0);
}

TEST_F(UpdateDisk, ADisketteGoneBeforeItIsMeasuredLeavesTheDiskRecordInPlace) {
    make_image(360);
    put_file("::/KEEP.TXT", "keep");
    catalogue_as_ab("Work");
    std::string files_before = read_home_file("QM_FILES.DAT");
    answer("Insert disk for drive A:", "\r");
    // Queued ahead of the answer to "This is disk AB", so the image disappears when the marker has
    // been read but the capacity and free space have not.
    action([this] { link_drive_a(home + "nowhere.img"); });
    answer("This is disk AB", "\r");
    answer("Drive A: is not ready !", "\x1b");

    update_disk();

    EXPECT_EQ(disks_in_use("AB"), 1);
    EXPECT_STREQ(disk_ab().comment, "Work");
    // The 7 is the outdated value from catalogue_as_ab: the old record is still the one in use,
    // with nothing measured written to it.
    EXPECT_EQ(disk_ab().free_bytes, 7u);
    EXPECT_EQ(read_home_file("QM_FILES.DAT"), files_before);
    EXPECT_EQ(keys_left(), 0);
}

// Another program changes the catalogue while Update asks for the disk comment: it moves AB's
// record and one of its file records to new slots and gives the old slots to disk CD. The
// update replaces AB's entry as it then stands and leaves CD alone; or, with AB taken out
// meanwhile, stores nothing and says so.
TEST_F(UpdateDisk, AnEntryChangedByAnotherProgramMeanwhileIsReplacedAsItThenStands) {
    make_image(1440);
    put_file("::/ONE.TXT", "one");
    put_file("::/TWO.TXT", "two");
    catalogue_as_ab("Work");
    const std::string files = read_home_file("QM_FILES.DAT");
    const std::string disks = read_home_file("QM_DISKS.DAT");
    const std::string cd_file = file_bytes({.name = "CD.TXT", .disk_id = "CD"});
    const std::string cd_disk = disk_bytes({.id = "CD", .comment = "the other disk"});
    std::string ab_moved = disks;
    ab_moved[0] = 1;
    std::string files_moved = files;
    files_moved.replace(0, FILE_RECORD_SIZE, cd_file);
    std::string files_deleted = files;
    for (size_t at = 0; at < files_deleted.size(); at += FILE_RECORD_SIZE) {
        files_deleted[at] = 1;
    }
    struct Case {
        const char* what;
        std::string disks;
        std::string files;
        bool ab_left;
    };
    const Case cases[] = {
        {"moved", cd_disk + disks, files_moved + files.substr(0, FILE_RECORD_SIZE), true},
        {"taken out", ab_moved + cd_disk, files_deleted + cd_file, false},
    };
    for (const Case& c : cases) {
        write_home_file("QM_DISKS.DAT", disks);
        write_home_file("QM_FILES.DAT", files);
        put_file("::/THREE.TXT", "three");
        start_update();
        action([this, &c] {
            write_home_file("QM_DISKS.DAT", c.disks);
            write_home_file("QM_FILES.DAT", c.files);
        });
        keep_comment_with_esc("Work");
        answer(c.ab_left ? COMPLETED_AB : "The catalogue was changed by another program !", "\r");

        update_disk();

        EXPECT_EQ(keys_left(), 0) << c.what;
        EXPECT_EQ(disks_in_use("CD"), 1) << c.what;
        ASSERT_EQ(records_of("CD").size(), 1u) << c.what;
        EXPECT_STREQ(records_of("CD")[0].name, "CD.TXT") << c.what;
        if (c.ab_left) {
            expect_ab_matches_image("Work");
        } else {
            EXPECT_EQ(disks_in_use("AB"), 0) << c.what;
            EXPECT_TRUE(records_of("AB").empty()) << c.what;
        }
        EXPECT_EQ(read_home_file("QM_JRNL.DAT"), "") << c.what;
    }
}

} // namespace
