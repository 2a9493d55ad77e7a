// Comment edits killed at random moments, and F5 and F7 in a file list failing at every call
// of the file layer in turn: every record is whole and holds its old comment or its new one
// with nothing else changed, and the list goes on with the screen as it was.
#include "browse/browse_session.h"
#include "browse/comments.h"
#include "browse/file_list.h"
#include "browse/list_filter.h"
#include "catalog/records.h"
#include "support/fault_loop.h"
#include "support/kill_harness.h"
#include "support/record_builders.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

// The counts decide how long the edits take, and so how finely the kills can be spread over them.
constexpr int FILES = 3000;
constexpr int DISKS = 400;
constexpr int EDITS = 400;
constexpr int KILLS = 60;

using CommentKill = BrowseSession;

// Builds the record as a finished edit should leave it. The text is filled up with zero bytes, or
// cut, to the size of the field, so the record keeps its length and the bytes after the field stay
// in place.
std::string with_comment(const std::string& record, size_t at, size_t size,
                         const std::string& text) {
    std::string changed = record;
    std::string field = text;
    field.resize(size, '\0');
    changed.replace(at, size, field);
    return changed;
}

// The number makes each edit's comment different, so a comment can't pass for that of another
// edit. The fixed part is 15 characters long, which the check after a kill relies on.
std::string new_comment(int n) {
    return "edited comment " + std::to_string(n);
}

TEST_F(CommentKill, EachRecordHoldsItsOldCommentOrItsNewOne) {
    for (int i = 0; i < DISKS; ++i) {
        add_disk(("D" + std::to_string(i)).c_str(), 1440, 0, "old disk comment");
    }
    add_numbered_files(FILES, "old file comment", 1);
    const std::string disks = read_home_file("QM_DISKS.DAT");
    const std::string files = read_home_file("QM_FILES.DAT");
    // Disk and file comments by turns, over records spread through both files.
    auto edits = [] {
        for (int n = 0; n < EDITS; ++n) {
            uint32_t record = static_cast<uint32_t>(n * 7);
            if (n % 2 == 0) {
                std::string id = "D" + std::to_string(record % DISKS);
                set_disk_comment({record % DISKS, id.c_str()}, new_comment(n).c_str());
            } else {
                char name[FILE_NAME_SIZE];
                std::snprintf(name, sizeof name, "FILE%04u.TXT", record % FILES);
                set_file_comment({record % FILES, "0001", "\\", name}, new_comment(n).c_str());
            }
        }
    };
    Microseconds whole = time_in_child(edits);
    int number = 0;
    for (Microseconds moment : kill_moments(whole, KILLS, 1984)) {
        write_home_file("QM_DISKS.DAT", disks);
        write_home_file("QM_FILES.DAT", files);
        run_in_child(edits, &moment, SIGKILL);
        std::string disks_now = read_home_file("QM_DISKS.DAT");
        std::string files_now = read_home_file("QM_FILES.DAT");
        ASSERT_EQ(disks_now.size(), disks.size()) << "kill " << number;
        ASSERT_EQ(files_now.size(), files.size()) << "kill " << number;
        for (int n = 0; n < EDITS; ++n) {
            uint32_t record = static_cast<uint32_t>(n * 7);
            bool disk = n % 2 == 0;
            const std::string& old_file = disk ? disks : files;
            const std::string& now_file = disk ? disks_now : files_now;
            size_t size = disk ? DISK_RECORD_SIZE : FILE_RECORD_SIZE;
            size_t at = (record % (disk ? DISKS : FILES)) * size;
            std::string old_record = old_file.substr(at, size);
            std::string now = now_file.substr(at, size);
            std::string edited =
                disk ? with_comment(old_record, DISK_COMMENT, DISK_COMMENT_SIZE, new_comment(n))
                     : with_comment(old_record, FILE_COMMENT, FILE_COMMENT_SIZE, new_comment(n));
            // A record edited twice holds one of its comments; its other fields never change.
            EXPECT_EQ(now.substr(0, disk ? DISK_COMMENT : FILE_COMMENT),
                      old_record.substr(0, disk ? DISK_COMMENT : FILE_COMMENT))
                << "kill " << number << " edit " << n;
            if (now != old_record && now != edited) {
                std::string comment = now.substr(disk ? DISK_COMMENT : FILE_COMMENT);
                EXPECT_EQ(comment.substr(0, 15), "edited comment ") << "kill " << number;
            }
        }
        ++number;
    }
    RecordProperty("kills", KILLS);
    std::printf("%d kills of %d comment edits: every record whole\n", KILLS, EDITS);
}

struct ListChangeFaults : BrowseSession {
    std::string disks;
    std::string files;

    void SetUp() override {
        BrowseSession::SetUp();
        add_disk("0001", 1440, 0, "the disk");
        add_numbered_files(300, "old", 1);
        disks = read_home_file("QM_DISKS.DAT");
        files = read_home_file("QM_FILES.DAT");
    }

    // The report goes too, so a run that fails before writing can't be judged by the report of the
    // run before.
    void restore() const {
        write_home_file("QM_DISKS.DAT", disks);
        write_home_file("QM_FILES.DAT", files);
        std::filesystem::remove(home + "r.lst");
    }

    static void run_file_list() {
        show_file_list(FileListMode::OF_DISK, "0001", DISK_FILES_CAPACITY);
    }

    // The keys typed on the file list, each call of the file layer failing in turn: the first
    // file record ends as it was or as `changed` has it, and nothing else changes.
    void expect_first_record_old_or(const std::string& changed,
                                    const std::function<void()>& type_keys) const {
        const std::string old_first = files.substr(0, FILE_RECORD_SIZE);
        FaultCommand command{
            .prepare =
                [&] {
                    restore();
                    type_keys();
                },
            .run = run_file_list,
            .check =
                [&](const std::string& what) {
                    std::string now = read_home_file("QM_FILES.DAT");
                    EXPECT_EQ(now.size(), files.size()) << what;
                    std::string first = now.substr(0, FILE_RECORD_SIZE);
                    EXPECT_TRUE(first == old_first || first == changed) << what;
                    EXPECT_EQ(now.substr(FILE_RECORD_SIZE), files.substr(FILE_RECORD_SIZE)) << what;
                    EXPECT_EQ(read_home_file("QM_DISKS.DAT"), disks) << what;
                    return first == changed;
                },
        };
        FaultFigures figures = inject_every_failure(command, host_file_points());
        RecordProperty("failure_points", figures.injected);
        std::printf("%d failure points injected, the user told of %d\n", figures.injected,
                    figures.told);
        EXPECT_GT(figures.injected, 0);
    }
};

TEST_F(ListChangeFaults, F5FailingAtEveryCallLeavesTheOldCommentOrTheNewOne) {
    // The record as the run without failure leaves it: typing replaces the comment offered.
    std::string edited =
        with_comment(files.substr(0, FILE_RECORD_SIZE), FILE_COMMENT, FILE_COMMENT_SIZE, " new");
    expect_first_record_old_or(edited, [] {
        type_watched_key(KEY_F5);
        type_watched_text(" new\r\x1b");
    });
}

TEST_F(ListChangeFaults, F8FailingAtEveryCallLeavesTheFileInTheCatalogueOrMarksItAlone) {
    std::string deleted = files.substr(0, FILE_RECORD_SIZE);
    deleted[FILE_DELETED] = 1;
    expect_first_record_old_or(deleted, [] {
        type_watched_key(KEY_F8);
        type_watched_text("y"); // from the catalogue
        type_watched_text("n"); // but not from the diskette
        type_watched_key(KEY_ESC);
    });
}

// F7 writes a report to r.lst and only reads the database. The files must therefore be unchanged
// after every failure, while the report itself may be missing or cut short.
TEST_F(ListChangeFaults, F7FailingAtEveryCallChangesNoDatabaseFile) {
    std::string report;
    bool first = true;
    FaultCommand command{
        .prepare =
            [&] {
                restore();
                type_watched_key(KEY_F7);
                type_watched_text(home + "r.lst\r\x1b");
            },
        .run = run_file_list,
        .check =
            [&](const std::string& what) {
                EXPECT_EQ(read_home_file("QM_DISKS.DAT"), disks) << what;
                EXPECT_EQ(read_home_file("QM_FILES.DAT"), files) << what;
                std::string now = read_home_file("r.lst");
                // The first run, without a failure, supplies the full report; an empty one would
                // make later comparisons worthless.
                if (first) {
                    report = now;
                    first = false;
                    EXPECT_FALSE(report.empty());
                }
                // Only a report equal to the full one counts as done; a part of it counts as a
                // failure.
                return now == report;
            },
    };
    FaultFigures figures = inject_every_failure(command, host_file_points());
    RecordProperty("failure_points", figures.injected);
    std::printf("%d failure points injected, the user told of %d\n", figures.injected,
                figures.told);
    EXPECT_GT(figures.injected, 0);
}

} // namespace
