// F5 in the disk list and the file lists: comments written in place to the row's record.
#include "browse/browse_session.h"

#include "browse/browse_commands.h"
#include "browse/disk_list.h"
#include "browse/file_list.h"
#include "catalog/records.h"
#include "platform/terminal/keyboard.h"
#include "settings/settings.h"
#include "tui/screen.h"

#include <string>

namespace {

const std::string FIFTY_FIVE = "Backups of the accounts, March to June 1994, set two/B!";

struct CommentTest : BrowseSession {
    // The bytes of a database file with one record's comment field put to `comment`.
    static std::string with_comment(std::string bytes, size_t record, size_t record_size,
                                    size_t offset, size_t field, const std::string& comment) {
        std::string padded = comment + std::string(field - comment.size(), '\0');
        bytes.replace(record * record_size + offset, field, padded);
        return bytes;
    }

    static void expect_editor_with(const std::string& text) {
        then([text] {
            EXPECT_NE(row_text(12).find(" Enter comment "), std::string::npos) << row_text(12);
            EXPECT_NE(row_text(13).find(" " + text), std::string::npos) << row_text(13);
        });
    }
};

TEST_F(CommentTest, DiskCommentGoesIntoTheCursorRecordOnlyAndIsCutAtFiftyFourCharacters) {
    add_disk("GONE", 1440, 10, "deleted before", 1);
    add_disk("D1", 1440, 20, "first");
    add_disk("D2", 720, 30, "second");
    std::string before = read_home_file("QM_DISKS.DAT");
    key(KEY_DOWN);
    key(KEY_F5);
    expect_editor_with("second");
    keys(FIFTY_FIVE.c_str()); // the 55th character is refused
    key(KEY_ENTER);
    then([] { EXPECT_NE(page_row(1).find("set two/B"), std::string::npos) << page_row(1); });
    key(KEY_ESC);
    show_disk_list();

    std::string stored = FIFTY_FIVE.substr(0, 54);
    EXPECT_EQ(read_home_file("QM_DISKS.DAT"),
              with_comment(before, 2, DISK_RECORD_SIZE, DISK_COMMENT, DISK_COMMENT_SIZE, stored));
    EXPECT_EQ(keys_left(), 0);

    // A fresh list reads the comment back from the file.
    key(KEY_DOWN);
    key(KEY_F5);
    expect_editor_with(stored);
    key(KEY_ESC); // Esc in the editor changes nothing
    key(KEY_ESC);
    show_disk_list();
    EXPECT_EQ(read_home_file("QM_DISKS.DAT"),
              with_comment(before, 2, DISK_RECORD_SIZE, DISK_COMMENT, DISK_COMMENT_SIZE, stored));
}

TEST_F(CommentTest, FileCommentOfFortyOneCharactersKeepsPolishLettersInTheInternalCodePage) {
    add_file("A.TXT", "0001", 1, dos_date(1990, 1, 1), "a");
    add_file("B.TXT", "0001", 2, dos_date(1990, 1, 1), "old b");
    add_file("C.TXT", "0001", 3, dos_date(1990, 1, 1), "c");
    std::string before = read_home_file("QM_FILES.DAT");
    change_setting(&Settings::screen_code_page, CODE_PAGE_LATIN2);
    // 0xA5 and 0x88 are a-ogonek and l-stroke in code page 852; 0x89 and 0x8C inside.
    std::string typed = "Zr\xA5"
                        "b drewno, pi\x88"
                        "a i m\x88otek: 41 znakow!!ok";
    ASSERT_EQ(typed.size(), 41u);
    std::string internal = "Zr\x89"
                           "b drewno, pi\x8C"
                           "a i m\x8Cotek: 41 znakow!!ok";
    key(KEY_DOWN);
    key(KEY_F5);
    expect_editor_with("old b");
    keys((typed + "xyz").c_str());
    key(KEY_ENTER);
    key(KEY_ESC);
    show_all_files();
    change_setting(&Settings::screen_code_page, CODE_PAGE_NONE);
    EXPECT_EQ(read_home_file("QM_FILES.DAT"),
              with_comment(before, 1, FILE_RECORD_SIZE, FILE_COMMENT, FILE_COMMENT_SIZE, internal));
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(CommentTest, EscInTheEditorAndADiskErrorLeaveTheRecordAndTheRowAsTheyWere) {
    add_file("A.TXT", "0001", 1, dos_date(1990, 1, 1), "kept");
    std::string before = read_home_file("QM_FILES.DAT");
    key(KEY_F5);
    keys("new text");
    key(KEY_ESC);
    // The record is cut short behind the list's back: the write finds no whole record.
    then([this, before] { write_home_file("QM_FILES.DAT", before.substr(0, 100)); });
    key(KEY_F5);
    keys("other");
    key(KEY_ENTER);
    expect_dialog("Disk operation error !");
    then([] { EXPECT_NE(page_row(0).find("kept"), std::string::npos) << page_row(0); });
    key(KEY_ESC);
    show_all_files();
    EXPECT_EQ(read_home_file("QM_FILES.DAT"), before.substr(0, 100));
    EXPECT_EQ(keys_left(), 0);
}

} // namespace
