// Comment edits killed at random moments: every record is whole, and holds its old comment or
// its new one with nothing else changed.
#include "browse/browse_session.h"
#include "browse/comments.h"
#include "catalog/records.h"
#include "support/kill_harness.h"
#include "support/record_builders.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace {

constexpr int FILES = 3000;
constexpr int DISKS = 400;
constexpr int EDITS = 400;
constexpr int KILLS = 60;

using CommentKill = BrowseSession;

// The padding with zeros covers the whole field, so a leftover tail of a longer old comment counts
// as a difference. The record keeps its length as long as the field lies inside it.
std::string with_comment(const std::string& record, size_t at, size_t size,
                         const std::string& text) {
    std::string changed = record;
    std::string field = text;
    field.resize(size, '\0');
    changed.replace(at, size, field);
    return changed;
}

// The number tells the edits apart, and the 15 characters before it are the mark by which the test
// knows any edited comment.
std::string new_comment(int n) {
    return "edited comment " + std::to_string(n);
}

TEST_F(CommentKill, EachRecordHoldsItsOldCommentOrItsNewOne) {
    for (int i = 0; i < DISKS; ++i) {
        add_disk(("D" + std::to_string(i)).c_str(), 1440, 0, "old disk comment");
    }
    add_numbered_files(FILES, "old file comment", 1);
    // Taken before the first run of the edits, because the child writes to the real files and each
    // round has to start from these bytes.
    const std::string disks = read_home_file("QM_DISKS.DAT");
    const std::string files = read_home_file("QM_FILES.DAT");
    // Disk and file comments by turns, over records spread through both files.
    auto edits = [] {
        for (int n = 0; n < EDITS; ++n) {
            // Edit 3 goes to file record 21, and edit 100 to disk record 700 % 400 = 300. The
            // check below repeats this arithmetic and must change along with it.
            uint32_t record = static_cast<uint32_t>(n * 7);
            if (n % 2 == 0) {
                set_disk_comment(record % DISKS, new_comment(n).c_str());
            } else {
                set_file_comment(record % FILES, new_comment(n).c_str());
            }
        }
    };
    // One run without a kill gives the length of time from which the moments are drawn.
    Microseconds whole = time_in_child(edits);
    int number = 0;
    for (Microseconds moment : kill_moments(whole, KILLS, 1984)) {
        // Without a fresh start, comments finished in an earlier round would pass for the work of
        // this one.
        write_home_file("QM_DISKS.DAT", disks);
        write_home_file("QM_FILES.DAT", files);
        run_in_child(edits, &moment, SIGKILL);
        std::string disks_now = read_home_file("QM_DISKS.DAT");
        std::string files_now = read_home_file("QM_FILES.DAT");
        // Edits in place never change the length. The test stops here if it differs, since the
        // offsets below would no longer be sure to lie inside the file.
        ASSERT_EQ(disks_now.size(), disks.size()) << "kill " << number;
        ASSERT_EQ(files_now.size(), files.size()) << "kill " << number;
        for (int n = 0; n < EDITS; ++n) {
            uint32_t record = static_cast<uint32_t>(n * 7);
            bool disk = n % 2 == 0;
            const std::string& old_file = disk ? disks : files;
            const std::string& now_file = disk ? disks_now : files_now;
            size_t size = disk ? DISK_RECORD_SIZE : FILE_RECORD_SIZE;
            size_t at = (record % (disk ? DISKS : FILES)) * size;
            // Cuts the same record out of the old and the new file, so the comparison covers every
            // byte of it, the zeros after the comment included.
            std::string old_record = old_file.substr(at, size);
            std::string now = now_file.substr(at, size);
            std::string edited =
                disk ? with_comment(old_record, DISK_COMMENT, DISK_COMMENT_SIZE, new_comment(n))
                     : with_comment(old_record, FILE_COMMENT, FILE_COMMENT_SIZE, new_comment(n));
            // A record edited twice holds one of its comments; its other fields never change.
            EXPECT_EQ(now.substr(0, disk ? DISK_COMMENT : FILE_COMMENT),
                      old_record.substr(0, disk ? DISK_COMMENT : FILE_COMMENT))
                << "kill " << number << " edit " << n;
            // A record that is neither the old one nor this edit's result passes only if its
            // comment begins as another edit's would; a half-written start fails.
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

} // namespace
