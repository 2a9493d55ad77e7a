#include "browse/browse_session.h"

#include "browse/browse_commands.h"
#include "browse/file_list.h"
#include "platform/host/system.h"
#include "platform/terminal/keyboard.h"
#include "tui/screen.h"

#include <filesystem>
#include <string>

namespace {

constexpr uint8_t FILE_HIGHLIGHT = 0x6A; // light green on brown

// The number is the record's place when these files are added first, so a row's name tells which
// record it shows. Lower case is how the list prints names; the questions print FILE0003.TXT.
std::string numbered(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "file%04d.txt", i);
    return name;
}

struct FileListTest : BrowseSession {
    // The names on page rows 0 to 17 ("" for a blank row) and the cursor row.
    struct Page {
        std::string first;
        std::string last;
        int rows_in_use;
        int cursor;
    };

    // Reads the page back from the screen alone. All 18 rows are looked at, and the last one with
    // a name sets rows_in_use, so a stray name below a gap would be counted too.
    static Page page() {
        Page seen{file_name_at(0), "", 0, highlighted_row(FILE_HIGHLIGHT)};
        for (int row = 0; row < 18; ++row) {
            if (!file_name_at(row).empty()) {
                seen.last = file_name_at(row);
                seen.rows_in_use = row + 1;
            }
        }
        return seen;
    }

    // Queues the comparison for later, with its arguments copied, since they no longer exist when
    // it runs. The reason is printed to tell one step of a long key sequence from another.
    static void expect_page(const std::string& first, int rows_in_use, int cursor,
                            const std::string& why) {
        then([=] {
            Page seen = page();
            EXPECT_EQ(seen.first, first) << why;
            EXPECT_EQ(seen.rows_in_use, rows_in_use) << why;
            EXPECT_EQ(seen.cursor, cursor) << why;
        });
    }
};

TEST_F(FileListTest, ShowAllOfAThousandFilesHoldsTwoHundredFiftyRowsAndReloadsOnPgDn) {
    add_numbered_files(1000);
    // Thirteen PgDn page inside the buffer (top 221); a record changed behind the list's
    // back stays unseen until the buffer is reloaded.
    key(KEY_PGDN, 13);
    // Record 230 stands on row 230 - 221 = 9 of the page now shown.
    then([&] { delete_file_record(230); });
    expect_page(numbered(221), 18, 0, "inside the buffer");
    then([] { EXPECT_EQ(file_name_at(9), numbered(230)); });
    // top + 35 exceeds 250: reload from the old entry top + 17, which becomes row 0.
    key(KEY_PGDN);
    expect_page(numbered(238), 18, 0, "after the reload");
    // The new buffer is as blind to later changes as the first one: 245 is deleted after the
    // reload and still stands on row 245 - 238 = 7.
    then([&] { delete_file_record(245); });
    then([] { EXPECT_EQ(file_name_at(7), numbered(245)); });
    key(KEY_ESC);
    show_all_files();
    EXPECT_EQ(keys_left(), 0);
}

// The full page ends exactly with the last match. Down finds nothing below row 17, but PgDn still
// moves by 17 and brings the 18th match up to row 0.
TEST_F(FileListTest, ExactlyEighteenMatches) {
    add_numbered_files(18);
    key(KEY_DOWN, 17);
    expect_page(numbered(0), 18, 17, "cursor on the last row");
    key(KEY_DOWN);
    expect_page(numbered(0), 18, 17, "Down on row 17 does nothing");
    key(KEY_PGDN);
    expect_page(numbered(17), 1, 0, "PgDn shows only the 18th match");
    then([] {
        // The rows below keep their column lines.
        EXPECT_EQ(page_row(1), "            │    │         │        │" + std::string(41, ' '));
    });
    // Going back puts the cursor on row 17, where the match that was on row 0 now stands.
    key(KEY_PGUP);
    expect_page(numbered(0), 18, 17, "PgUp shows the full page again");
    key(KEY_ESC);
    show_all_files();
    EXPECT_EQ(keys_left(), 0);
}

// With fewer matches than rows there is no other page to show, so PgDn and End both stop at row 9
// and the top stays where it is.
TEST_F(FileListTest, TenMatchesPgDnAndEndOnlyMoveTheCursor) {
    add_numbered_files(10);
    key(KEY_PGDN);
    expect_page(numbered(0), 10, 9, "PgDn");
    key(KEY_HOME);
    expect_page(numbered(0), 10, 0, "Home");
    key(KEY_END);
    expect_page(numbered(0), 10, 9, "End");
    key(KEY_DOWN);
    expect_page(numbered(0), 10, 9, "Down on the last match");
    // Nine of the ten presses reach row 0; the tenth must do nothing.
    key(KEY_UP, 10);
    expect_page(numbered(0), 10, 0, "Up stops at the first match");
    key(KEY_ESC);
    show_all_files();
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(FileListTest, UpAcrossAReloadBoundaryShowsTheMatchBeforeTheOldRowZero) {
    add_numbered_files(1000);
    key(KEY_PGDN, 14); // the fourteenth reloads: entry 0 is now file0238
    expect_page(numbered(238), 18, 0, "after the reload");
    // The match before file0238 is no longer in memory, so it has to be searched for backwards in
    // the database.
    key(KEY_UP);
    expect_page(numbered(237), 18, 0, "Up on row 0 with top 0");
    // 237 - 17 = 220 becomes the top, and the cursor goes to row 17, on file0237 again.
    key(KEY_PGUP);
    expect_page(numbered(220), 18, 17, "PgUp searches 17 matches back");
    key(KEY_ESC);
    show_all_files();
    EXPECT_EQ(keys_left(), 0);
}

// The last page is filled from its end: 1000 - 18 = 982 is on top and 999 on row 17.
TEST_F(FileListTest, HomeAndEnd) {
    add_numbered_files(1000);
    key(KEY_END);
    expect_page(numbered(982), 18, 17, "End shows the last matches");
    then([] { EXPECT_EQ(file_name_at(17), numbered(999)); });
    key(KEY_DOWN);
    expect_page(numbered(982), 18, 17, "nothing after the last match");
    key(KEY_HOME);
    expect_page(numbered(0), 18, 0, "Home shows the first matches");
    key(KEY_UP);
    expect_page(numbered(0), 18, 0, "nothing before the first match");
    key(KEY_ESC);
    show_all_files();
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(FileListTest, KeywordListPagesBackwardsLikeAPatternList) {
    // Every third file carries the keyword; 1000 files give 334 matches, more than the
    // buffer of 200 rows.
    add_numbered_files(1000, "Borland Pascal", 3);
    key(KEY_END);
    expect_page(numbered(948), 18, 17, "End");
    then([] { EXPECT_EQ(file_name_at(17), numbered(999)); });
    key(KEY_PGUP);
    expect_page(numbered(897), 18, 17, "PgUp after End");
    key(KEY_HOME);
    key(KEY_PGDN, 11); // top 170, then the eleventh reloads from entry 187
    expect_page(numbered(3 * 187), 18, 0, "PgDn past the buffer");
    key(KEY_UP);
    expect_page(numbered(3 * 186), 18, 0, "Up across the reload");
    key(KEY_ESC);
    show_file_list(FileListMode::BY_KEYWORD, "pascal", FOUND_FILES_CAPACITY);
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(FileListTest, RowsShowNameDiskSizeDateAndComment) {
    add_disk("AB1", 1440, 0, "");
    add_file("COMMAND.COM", "AB1", 47845, dos_date(1991, 4, 9), "MS-DOS 5.0");
    add_file("README", "AB1", 0, dos_date(1980, 1, 1), "");
    add_file("ZA\x8F.DOC", "AB1", 999999999, dos_date(1999, 12, 31), std::string(41, 'c').c_str());
    then([] {
        EXPECT_EQ(page_row(0),
                  "command .com│ AB1│    47845│04-09-91│MS-DOS 5.0" + std::string(31, ' '));
        EXPECT_EQ(file_name_at(1), "readme");
        // Polish letters reach the screen through its code page (none: plain s).
        EXPECT_EQ(page_row(2), "zas     .doc│ AB1│999999999│12-31-99│" + std::string(41, 'c'));
        const std::string bar = "\xB3"; // │
        expect_screen(
            {{2, bar + "   Name     " + bar + "Disk" + bar + "   Size  " + bar + "  Date  " + bar +
                     std::string(14, ' ') + "Comment" + std::string(20, ' ') + bar},
             {5, bar + "readme      " + bar + " AB1" + bar + "        0" + bar + "01-01-80" + bar +
                     std::string(41, ' ') + bar}});
    });
    key(KEY_ESC);
    show_file_list(FileListMode::OF_DISK, "ab1", DISK_FILES_CAPACITY);
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(FileListTest, DeletingTheOnlyMatchClosesTheList) {
    add_numbered_files(5);
    add_file("ONLY.EXE", "0001", 1, dos_date(1990, 1, 1), "");
    add_numbered_files(5);
    then([] { EXPECT_EQ(file_name_at(0), "only    .exe"); });
    key(KEY_F8);
    expect_dialog("Delete file ONLY.EXE from database ?", char_key('y'));
    expect_dialog("Delete A:\\ONLY.EXE from disk ?", char_key('n'));
    expect_dialog("Database is empty.");
    // Esc never comes: the list closed by itself.
    show_file_list(FileListMode::BY_PATTERN, "ONLY", FOUND_FILES_CAPACITY);
    EXPECT_EQ(file_deleted_word(5), 1);
    EXPECT_EQ(file_deleted_word(4), 0);
    EXPECT_EQ(file_deleted_word(6), 0);
    EXPECT_EQ(row_text(4), std::string(80, ' ')); // the screen under the list is back
}

TEST_F(FileListTest, DeletingARowKeepsTheCursorOnTheNextMatch) {
    add_numbered_files(30);
    key(KEY_DOWN, 3);
    key(KEY_F8);
    // Enter stands for yes here, and Esc in the second question leaves the diskette alone while
    // the record still goes.
    expect_dialog("Delete file FILE0003.TXT from database ?", KEY_ENTER);
    expect_dialog("Delete A:\\FILE0003.TXT from disk ?", KEY_ESC);
    // File 4 moves up to row 3 and a later match fills row 17, since 29 are left. The next F8
    // therefore meets file 4 without a cursor key.
    expect_page(numbered(0), 18, 3, "after the deletion");
    then([] { EXPECT_EQ(file_name_at(3), numbered(4)); });
    key(KEY_F8);
    expect_dialog("Delete file FILE0004.TXT from database ?", char_key('n'));
    then([] { EXPECT_EQ(file_name_at(3), numbered(4)); });
    key(KEY_ESC);
    show_all_files();
    EXPECT_EQ(file_deleted_word(3), 1);
    EXPECT_EQ(file_deleted_word(4), 0);
}

TEST_F(FileListTest, NothingFound) {
    add_numbered_files(3);
    expect_dialog("Nothing was found in the database !");
    show_file_list(FileListMode::BY_PATTERN, "*.EXE", FOUND_FILES_CAPACITY);
    expect_dialog("Nothing was found in the database !");
    show_file_list(FileListMode::OF_DISK, "0002", DISK_FILES_CAPACITY);
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(FileListTest, NoMemoryForEighteenRows) {
    add_numbered_files(3);
    set_memory_budget(18 * 160);
    expect_dialog("Not enough memory for this option !");
    show_all_files();
    // The limit would otherwise stay in force for whatever runs next.
    set_memory_budget(-1);
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(FileListTest, ADiskErrorDuringAReloadClosesTheList) {
    add_numbered_files(1000);
    key(KEY_PGDN, 13);
    // The thirteen pages came from memory, so the missing file goes unnoticed until the next PgDn
    // needs to read it.
    then([&] { std::filesystem::remove(home + "QM_FILES.DAT"); });
    key(KEY_PGDN); // the reload cannot open the file
    expect_dialog("Disk operation error !");
    show_all_files();
    EXPECT_EQ(keys_left(), 0);
    // The list closes after the message and must put back the blank row it had covered.
    EXPECT_EQ(row_text(4), std::string(80, ' '));
}

} // namespace
