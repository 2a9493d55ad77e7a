#include "maint/maint_session.h"

#include "catalog/content_hashes.h"
#include "catalog/disk_sources.h"
#include "catalog/records.h"
#include "maint/optimize.h"
#include "maint/work_files.h"
#include "platform/disk/dos/dos_files.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Ids = std::vector<std::string>;

struct OptimizeTest : MaintSession {
    // Reads the names in file order, so a comparison checks the order as well as the contents. The
    // name starts two bytes into the record and is read up to its first NUL.
    std::vector<std::string> program_names() const {
        std::vector<std::string> names;
        for (const std::string& record : records_of("QM_PROGS.DAT", PROGRAM_RECORD_SIZE)) {
            names.emplace_back(record.c_str() + 2);
        }
        return names;
    }
    // The disk error over the progress window, whose frame is beside the dialog's.
    static void expect_disk_error_over_window() {
        // The check is queued ahead of the Enter key, so it sees the screen while the dialog is
        // still open. Call this before optimize_database(), at the place in the script where the
        // error is due.
        then([] {
            EXPECT_NE(row_picture(11).find("║  Disk operation error ! ║"), std::string::npos);
            EXPECT_EQ(row_picture(10, 22, 4), "║ Op"); // the title, under the dialog
            EXPECT_EQ(row_picture(12, 24, 2), "░░");   // the empty bar
        });
        key(KEY_ENTER);
    }
    // The rows of the progress window are as the command found them.
    static void expect_screen_given_back() {
        for (int row = 8; row <= 13; ++row) {
            EXPECT_EQ(row_text(row), std::string(80, ' ')) << "row " << row;
        }
    }
};

// Covers three different treatments in one run: programs and files lose their deleted records but
// keep their order, while disks are sorted too. They are added as C, X, A, B and come out as A, B,
// C.
TEST_F(OptimizeTest, DropsExactlyTheDeletedRecordsKeepsTheOrderAndSortsTheDisks) {
    add_program("Editor", "EDIT.COM");
    add_program("Old", "OLD.EXE", 1);
    add_program("Shell", "COMMAND.COM");
    add_program("Gone", "GONE.BAT", 2);
    add_disk("C", 1440, 0, "third");
    add_disk("X", 1440, 0, "deleted", 1);
    add_disk("A", 720, 0, "first");
    add_disk("B", 360, 0, "second");
    add_file("ONE.TXT", "C", 1, 0, "");
    add_file("TWO.TXT", "X", 1, 0, "", "\\", 1);
    add_file("THREE.TXT", "A", 1, 0, "");
    // The deleted marks in this test are 1, 2 and 7, so a comparison with 1 alone would keep
    // GONE.BAT and this file.
    add_file("FOUR.TXT", "C", 1, 0, "", "\\", 7);
    add_file("FIVE.TXT", "B", 1, 0, "");
    expect_dialog("Sorting and optimizing completed.");
    expect_dialog(SORT_QUESTION); // Enter takes No, the highlighted first button
    optimize_database();
    EXPECT_EQ(keys_left(), 0);
    EXPECT_EQ(program_names(), (Ids{"Editor", "Shell"}));
    EXPECT_EQ(disk_ids(), (Ids{"A", "B", "C"}));
    // C, A, B is the order in which the surviving files were added. A sorted list here would mean
    // that the No answer had been ignored.
    EXPECT_EQ(file_disk_ids(), (Ids{"C", "A", "B"}));
    // Five records went in and two were marked, so the length must shrink to three records, with
    // no leftover bytes at the end.
    EXPECT_EQ(read_home_file("QM_FILES.DAT").size(), 3 * FILE_RECORD_SIZE);
    EXPECT_TRUE(stray_files().empty());
    expect_screen_given_back();
}

// A run killed while its work file is being filled leaves it named in the work list; the
// next Optimize deletes it, and no file the list does not name.
TEST_F(OptimizeTest, TheWorkFileOfAKilledRunGoesWithTheNextOneAndNothingElse) {
    add_disk("A", 1440, 0, "");
    add_file("ONE.TXT", "A", 1, 0, "");
    write_home_file("DEADBEEF", "not a work file of ours");
    write_home_file("notes.txt", "nor this");
    // The child has its own copy of memory, so the name it gets in `work` never reaches the
    // parent. What the next run can know about the file has to come from the disk.
    pid_t child = fork();
    if (child == 0) {
        std::string work;
        create_work_file(home.c_str(), work);
        std::string bytes(1 << 16, 'w');
        int fd = ::open(work.c_str(), O_WRONLY);
        ssize_t ignored = ::write(fd, bytes.data(), bytes.size());
        (void)ignored;
        // SIGKILL cannot be caught, so no destructor or exit handler runs in the child and nothing
        // tidies up the half-filled work file.
        raise(SIGKILL);
    }
    int status = 0;
    // The parent must wait before it looks into the folder, or it could list the files while the
    // child is still making them. The status check then rules out a child that ended in some other
    // way.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<std::string> left = stray_files();
    ASSERT_EQ(left.size(), 4u) << "the work file and its list beside the two of the user";

    expect_dialog("Sorting and optimizing completed.");
    expect_dialog(SORT_QUESTION);
    optimize_database();
    EXPECT_EQ(keys_left(), 0);
    std::vector<std::string> after = stray_files();
    // Sorting makes the comparison independent of the order in which the folder was listed;
    // capitals come before small letters.
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, (std::vector<std::string>{"DEADBEEF", "notes.txt"}));
}

// Stability shows in records with equal disk ids: B1, A1, B2, A2 must become A1, A2, B1, B2. A
// sort that gave A2 before A1 would still be ordered by disk, but would fail here.
TEST_F(OptimizeTest, EscAtTheQuestionSortsTheFilesStably) {
    add_disk("B", 1440, 0, "");
    add_disk("A", 1440, 0, "");
    add_file("B1", "B", 1, 0, "");
    add_file("A1", "A", 1, 0, "");
    add_file("B2", "B", 1, 0, "");
    add_file("A2", "A", 1, 0, "");
    expect_dialog("Sorting and optimizing completed.");
    expect_dialog(SORT_QUESTION, KEY_ESC);
    expect_dialog("Sorting of QM_FILES.DAT completed.");
    optimize_database();
    EXPECT_EQ(keys_left(), 0);
    std::vector<std::string> names;
    for (const std::string& record : records_of("QM_FILES.DAT", FILE_RECORD_SIZE)) {
        names.emplace_back(record.c_str() + FILE_NAME);
    }
    EXPECT_EQ(names, (Ids{"A1", "A2", "B1", "B2"}));
    EXPECT_TRUE(stray_files().empty());
}

TEST_F(OptimizeTest, ContentHashesOfFilesNoLongerCatalogedGoAndTheRestSurviveTheSort) {
    add_disk("B", 1440, 0, "");
    add_disk("A", 1440, 0, "");
    add_file("B1", "B", 10, 3, "");
    add_file("GONE", "A", 1, 0, "", "\\", 1);
    add_file("A1", "A", 20, 4, "");
    const ContentHash b1{"B", "\\", "B1", 10, 3, 0xB1};
    const ContentHash a1{"A", "\\", "A1", 20, 4, 0xA1};
    store_content_hashes({b1, {"A", "\\", "GONE", 1, 0, 0x60}, a1});
    // A hash that outlived its file is what an unfinished change leaves, and is told.
    expect_dialog("Removed what an unfinished change left: 0 file records and 1 hash.");
    expect_dialog("Sorting and optimizing completed.");
    expect_dialog(SORT_QUESTION, KEY_ESC);
    expect_dialog("Sorting of QM_FILES.DAT completed.");
    optimize_database();
    EXPECT_EQ(keys_left(), 0);
    EXPECT_EQ(file_disk_ids(), (Ids{"A", "B"}));
    EXPECT_EQ(load_content_hashes(), (std::vector<ContentHash>{b1, a1}));
    EXPECT_EQ(read_home_file(HASHES_FILE_NAME).size(), 2 * HASH_RECORD_SIZE);
    EXPECT_TRUE(stray_files().empty());
}

TEST_F(OptimizeTest, RememberedSourcesOfDisksNoLongerCataloguedGo) {
    add_disk("KEPT", 1440, 0, "");
    add_disk("GONE", 1440, 0, "", 1);
    const DiskSource kept{"KEPT", {SourceKind::IMAGE, 1, 2, 3}, "/images/kept.img"};
    save_disk_sources({{"GONE", {SourceKind::IMAGE, 4, 5, 6}, "/images/gone.img"},
                       kept,
                       {"NEVER", {SourceKind::FOLDER, 0, 7, 0}, "/images/never"}});
    expect_dialog("Sorting and optimizing completed.");
    expect_dialog(SORT_QUESTION);
    optimize_database();
    EXPECT_EQ(keys_left(), 0);
    EXPECT_EQ(load_disk_sources(), (std::vector<DiskSource>{kept}));
    EXPECT_TRUE(stray_files().empty());
}

// A compacted or sorted file replaces the old one with its permissions, not the default ones.
TEST_F(OptimizeTest, ReplacedFilesKeepTheirPermissions) {
    // One record is deleted in each file to give the compaction something to remove from both, and
    // the KEY_ESC below sends QM_FILES.DAT through the sort as well.
    add_disk("B", 1440, 0, "");
    add_disk("A", 1440, 0, "", 1);
    add_file("B1", "B", 1, 0, "");
    add_file("A1", "A", 1, 0, "", "\\", 1);
    // Group write is the telling bit: a usual umask removes it from a newly created file, so a
    // replacement with default permissions would differ.
    constexpr auto SHARED =
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
        std::filesystem::perms::group_read | std::filesystem::perms::group_write;
    for (const char* name : {"QM_DISKS.DAT", "QM_FILES.DAT"}) {
        std::filesystem::permissions(home + name, SHARED);
    }
    expect_dialog("Sorting and optimizing completed.");
    expect_dialog(SORT_QUESTION, KEY_ESC);
    expect_dialog("Sorting of QM_FILES.DAT completed.");
    optimize_database();
    EXPECT_EQ(keys_left(), 0);
    for (const char* name : {"QM_DISKS.DAT", "QM_FILES.DAT"}) {
        EXPECT_EQ(std::filesystem::status(home + name).permissions(), SHARED) << name;
    }
    // Proves that the disk file really was rewritten. Without this, an Optimize that did nothing
    // would pass the permission checks.
    EXPECT_EQ(records_of("QM_DISKS.DAT", DISK_RECORD_SIZE).size(), 1u);
}

TEST_F(OptimizeTest, FreeSpaceEqualToAFileLeavesItAndNamesItWithTheOthersThatFailed) {
    for (int i = 0; i < 5; ++i) {
        add_program("Program", "RUN.BAT", i == 0 ? 1 : 0);
        // The ids run downwards from 5 to 1 and the first record is deleted, so either a
        // compaction or a sort would change the bytes compared at the end.
        add_disk(std::to_string(5 - i).c_str(), 1440, 0, "", i == 0 ? 1 : 0);
    }
    std::string programs = read_home_file("QM_PROGS.DAT");
    std::string disks = read_home_file("QM_DISKS.DAT");
    // The free space must exceed the length of the file, so an equal amount is refused.
    // QM_PROGS.DAT has as many records and fails with it, which relies on a program record being
    // no shorter than a disk record.
    set_free_bytes_for_tests(static_cast<long long>(disks.size()));
    expect_dialog("Cannot optimize QM_PROGS.DAT,QM_DISKS.DAT .");
    expect_dialog("Cannot sort QM_DISKS.DAT."); // three times the length does not fit either
    expect_dialog(SORT_QUESTION, KEY_ESC);
    expect_dialog("Sorting of QM_FILES.DAT completed."); // empty: nothing to do
    optimize_database();
    EXPECT_EQ(keys_left(), 0);
    EXPECT_EQ(read_home_file("QM_PROGS.DAT"), programs);
    EXPECT_EQ(read_home_file("QM_DISKS.DAT"), disks);
    EXPECT_TRUE(stray_files().empty());
}

TEST_F(OptimizeTest, OneByteMoreThanTheFileIsEnoughToCompactIt) {
    add_disk("B", 1440, 0, "");
    add_disk("A", 1440, 0, "", 1);
    for (int i = 0; i < 10; ++i) {
        // Odd values of i mark the record deleted, which makes five of the ten.
        add_file("F", "B", 1, 0, "", "\\", i % 2);
    }
    set_free_bytes_for_tests(static_cast<long long>(read_home_file("QM_FILES.DAT").size()));
    expect_dialog("Cannot optimize QM_FILES.DAT .");
    // The completion message still comes after a failed compaction of another file; in the test
    // above it was missing because the sort of the disks had failed.
    expect_dialog("Sorting and optimizing completed.");
    expect_dialog(SORT_QUESTION);
    optimize_database();
    // All ten records are still there, the five deleted ones included, while the shorter disk file
    // was compacted in the same run.
    EXPECT_EQ(file_disk_ids().size(), 10u);
    EXPECT_EQ(disk_ids(), (Ids{"B"}));

    // The refused file kept its length, so this is the same limit as before plus one byte, and
    // that byte alone decides the result.
    set_free_bytes_for_tests(static_cast<long long>(read_home_file("QM_FILES.DAT").size()) + 1);
    expect_dialog("Sorting and optimizing completed.");
    expect_dialog(SORT_QUESTION);
    optimize_database();
    EXPECT_EQ(file_disk_ids().size(), 5u);
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(OptimizeTest, AFileEndingInAPartialRecordFailsAndStaysAsItWas) {
    add_disk("B", 1440, 0, "");
    add_disk("A", 1440, 0, "", 1);
    // Four extra bytes leave a length that is not a whole number of records.
    std::string disks = read_home_file("QM_DISKS.DAT") + "tail";
    write_home_file("QM_DISKS.DAT", disks);
    add_file("F", "B", 1, 0, "", "\\", 1);
    // The damaged file is met twice, first by the compaction with its progress window open and
    // then by the sort, and each time the disk error comes before the message that names the file.
    expect_disk_error_over_window();
    expect_dialog("Cannot optimize QM_DISKS.DAT .");
    expect_dialog("Disk operation error !");
    expect_dialog("Cannot sort QM_DISKS.DAT.");
    expect_dialog(SORT_QUESTION);
    optimize_database();
    EXPECT_EQ(keys_left(), 0);
    EXPECT_EQ(read_home_file("QM_DISKS.DAT"), disks);
    // The single file record was marked deleted, so an empty file shows that the failure on the
    // disks did not stop the compaction of the file list.
    EXPECT_TRUE(read_home_file("QM_FILES.DAT").empty());
    EXPECT_TRUE(stray_files().empty());
    expect_screen_given_back();
}

} // namespace
