#include "browse/browse_session.h"

#include "browse/browse_commands.h"
#include "browse/disk_list.h"
#include "catalog/data_paths.h"
#include "platform/terminal/keyboard.h"
#include "settings/drives.h"
#include "tui/quit_request.h"
#include "tui/screen.h"
#include "tui/window.h"

#include <fstream>
#include <string>

namespace {

constexpr uint8_t DISK_HIGHLIGHT = 0x30; // black on cyan

// Up to 999 the ID has four characters, as in D007 for 7, which just fills the ID column that
// disk_id_at reads.
std::string id_of(int i) {
    char id[8];
    std::snprintf(id, sizeof id, "D%03d", i);
    return id;
}

struct DiskListTest : BrowseSession {
    void add_disks(int count, const char* comment = "plain") const {
        for (int i = 0; i < count; ++i) {
            add_disk(id_of(i).c_str(), 1440, 1000u * static_cast<uint32_t>(i), comment);
        }
    }

    // Queues a check of the page as it will be after the keys typed so far. `cursor` is a row of
    // the page, not a record number, and the page must hold at least one disk, since the last one
    // is looked up at rows - 1.
    static void expect_page(const std::string& first, const std::string& last, int cursor,
                            const std::string& why) {
        // Captured by value, because the check runs after this function has returned.
        then([=] {
            int rows = 0;
            for (int row = 0; row < 18; ++row) {
                rows += disk_id_at(row).empty() ? 0 : 1;
            }
            EXPECT_EQ(disk_id_at(0), first) << why;
            EXPECT_EQ(disk_id_at(rows - 1), last) << why;
            EXPECT_EQ(highlighted_row(DISK_HIGHLIGHT), cursor) << why;
        });
    }
};

TEST_F(DiskListTest, FiveDisksLeaveTheOtherRowsBlankWithTheirColumnLines) {
    add_disks(5);
    then([] {
        EXPECT_EQ(page_row(5), "    │        │         │" + std::string(54, ' '));
        const std::string bar = "\xB3"; // │
        expect_screen({{2, bar + "Disk" + bar + "  Type  " + bar + "  Free   " + bar +
                               std::string(22, ' ') + "Comment" + std::string(25, ' ') + bar}});
        EXPECT_EQ(cell_char(5, 1), 0xD1);
        EXPECT_EQ(cell_char(5, 22), 0xCF);
    });
    key(KEY_UP);
    expect_page("D000", "D004", 0, "Up on row 0");
    key(KEY_DOWN, 5);
    expect_page("D000", "D004", 4, "Down stops on the last row");
    key(KEY_ESC);
    show_disk_list();
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(DiskListTest, RowsShowCapacityFreeSpaceAndComment) {
    add_disk("1", 0, 362496, "MS-DOS 5.0 tools");
    add_disk("ABCD", 1440, 1457664, std::string(54, 'x').c_str());
    add_disk("GONE", 720, 0, "deleted", 1);
    then([] {
        EXPECT_EQ(page_row(0), "   1│  0   kB│   362496│MS-DOS 5.0 tools" + std::string(38, ' '));
        EXPECT_EQ(page_row(1), "ABCD│ 1.44 MB│  1457664│" + std::string(54, 'x'));
        EXPECT_EQ(disk_id_at(2), ""); // a deleted record is never shown
    });
    key(KEY_ESC);
    show_disk_list();
}

TEST_F(DiskListTest, PagesBeyondEighteenDisksLikeTheFileList) {
    add_disks(300); // more than the buffer of 200 rows
    // A page moves by 17 rows, so the last disk of one page is the first of the next: D017 here.
    // End puts 300 - 18 = D282 on top, and PgUp from there gives D265.
    key(KEY_PGDN);
    expect_page("D017", "D034", 0, "PgDn");
    key(KEY_END);
    expect_page("D282", "D299", 17, "End");
    key(KEY_PGUP);
    expect_page("D265", "D282", 17, "PgUp");
    key(KEY_HOME);
    expect_page("D000", "D017", 0, "Home");
    // Seventeen steps reach the bottom row, and the eighteenth scrolls.
    key(KEY_DOWN, 18);
    expect_page("D001", "D018", 17, "Down past the page scrolls by one");
    // Eleven pages from D001 put D188 on top and D205 at the bottom, beyond the first 200 rows.
    // Twelve pages back would be 204 rows, so the top stops at D000.
    key(KEY_PGDN, 11);
    key(KEY_PGUP, 12);
    expect_page("D000", "D017", 17, "back at the start after a reload");
    key(KEY_ESC);
    show_disk_list();
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(DiskListTest, DeletingRowThreeOfTenKeepsTheCursorOnTheNextDisk) {
    add_disks(10);
    // One file on the deleted disk and one on its neighbour, so that a deletion reaching too far
    // would show.
    add_file("A.TXT", "D003", 1, 0, "");
    add_file("B.TXT", "D004", 1, 0, "");
    key(KEY_DOWN, 3);
    key(KEY_F8);
    expect_dialog("Delete disk D003 from database ?", char_key('y'));
    expect_dialog("Delete disk's ID: D003 ?", char_key('n'));
    expect_page("D000", "D009", 3, "after the deletion");
    then([] { EXPECT_EQ(disk_id_at(3), "D004"); });
    key(KEY_ESC);
    show_disk_list();
    EXPECT_EQ(keys_left(), 0);
    EXPECT_EQ(file_deleted_word(0), 1); // the disk's files left with it
    EXPECT_EQ(file_deleted_word(1), 0);
}

TEST_F(DiskListTest, DeletingTheOnlyDiskClosesTheList) {
    add_disk("SOLO", 1440, 0, "");
    key(KEY_F8);
    expect_dialog("Delete disk SOLO from database ?", KEY_ENTER);
    expect_dialog("Delete disk's ID: SOLO ?", KEY_ESC);
    // The list closes by itself after this message, so no Esc is queued for it.
    expect_dialog("Database is empty !");
    show_disk_list();
    EXPECT_EQ(keys_left(), 0);
    EXPECT_EQ(read_home_file("QM_DISKS.DAT")[0], 1);
}

TEST_F(DiskListTest, AKeywordListStaysFilteredAfterADeletion) {
    add_disk("G1", 1440, 0, "Games I");
    add_disk("T1", 1440, 0, "tools");
    add_disk("G2", 1440, 0, "more games");
    add_disk("T2", 1440, 0, "tools");
    add_disk("G3", 1440, 0, "GAMES III");
    key(KEY_DOWN, 2);
    key(KEY_F8);
    expect_dialog("Delete disk G3 from database ?", char_key('y'));
    expect_dialog("Delete disk's ID: G3 ?", char_key('n'));
    then([] {
        EXPECT_EQ(disk_id_at(0), "G1");
        EXPECT_EQ(disk_id_at(1), "G2");
        EXPECT_EQ(disk_id_at(2), "");
        EXPECT_EQ(highlighted_row(DISK_HIGHLIGHT), 1);
    });
    key(KEY_ESC);
    show_disk_list(DiskListMode::BY_KEYWORD, "games");
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(DiskListTest, EnterOpensTheDiskFilesAndTheRowsAreReadAgainAfterwards) {
    add_disks(3);
    add_file("IN1.TXT", "D001", 1, 0, "");
    add_file("IN0.TXT", "D000", 1, 0, "");
    key(KEY_DOWN);
    key(KEY_ENTER);
    // Runs while the disk's own file list is open on top of the disk list.
    then([&] {
        EXPECT_EQ(file_name_at(0), "in1     .txt");
        EXPECT_EQ(file_name_at(1), "");
        // Meanwhile the disk is measured again and stored in another slot.
        std::string disks = read_home_file("QM_DISKS.DAT");
        // Marks the old D001 record deleted. The new one is appended after D002, which is why it
        // comes back as the last row.
        disks[68] = 1;
        write_home_file("QM_DISKS.DAT", disks);
        add_disk("D001", 1440, 777777, "measured again");
    });
    key(KEY_ESC);
    then([] {
        EXPECT_EQ(disk_id_at(0), "D000");
        EXPECT_EQ(disk_id_at(1), "D002");
        EXPECT_EQ(page_row(2, 23), "D001│ 1.44 MB│   777777");
        // The cursor keeps its row, not its disk: row 1 now holds D002.
        EXPECT_EQ(highlighted_row(DISK_HIGHLIGHT), 1);
    });
    key(KEY_ESC);
    show_disk_list();
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(DiskListTest, EmptyCatalogue) {
    expect_dialog("Nothing was found in the database !");
    show_disk_list();
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(DiskListTest, QuitFromTheListEndsIt) {
    add_disks(2);
    key(KEY_F10);
    then([] { EXPECT_EQ(dialog_text(), "Are you sure ?"); });
    key(char_key('y'));
    // No Esc follows the answer, so the quit request alone has to end the list.
    show_disk_list();
    EXPECT_TRUE(quit_requested());
    EXPECT_EQ(keys_left(), 0);
}

} // namespace
