#include "browse/browse_session.h"

#include "browse/browse_commands.h"
#include "platform/terminal/keyboard.h"

#include <string>

namespace {

struct SearchTest : BrowseSession {
    void SetUp() override {
        BrowseSession::SetUp();
        reset_find_files_state();
        add_disk("AB1", 1440, 0, "MS-DOS 5.0 tools");
        add_disk("G1", 720, 0, "Dosshell");
        add_disk("X", 360, 0, "D O S");
        add_file("COMMAND.COM", "AB1", 1, 0, "");
        add_file("CONFIG.SYS", "AB1", 1, 0, "\x86wiczenia z Pascala");
        add_file("DOOM.EXE", "G1", 1, 0, "shareware game");
    }
};

TEST_F(SearchTest, FindDisksShowsOnlyTheDisksWhoseCommentHoldsTheKeyword) {
    keys("dos");
    key(KEY_ENTER);
    then([] {
        EXPECT_EQ(disk_id_at(0), "AB1");
        EXPECT_EQ(disk_id_at(1), "G1");
        EXPECT_EQ(disk_id_at(2), "");
    });
    key(KEY_ESC);
    find_disks();
    // Blanks only, then Esc: no list, no message.
    keys("   ");
    key(KEY_ENTER);
    find_disks();
    key(KEY_ESC);
    find_disks();
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(SearchTest, KeywordsOfEveryAllowedLength) {
    std::string disk_keyword(55, 'k');
    std::string file_keyword(42, 'q');
    add_disk("LONG", 1440, 0, std::string(54, 'k').c_str());
    add_file("LONG.TXT", "LONG", 1, 0, std::string(41, 'q').c_str());
    // 55 characters are typed whole; no comment of 54 can hold them.
    keys(disk_keyword.c_str());
    key(KEY_ENTER);
    expect_dialog("Nothing was found in the database !");
    find_disks();
    keys(disk_keyword.substr(0, 54).c_str());
    key(KEY_ENTER);
    then([] { EXPECT_EQ(disk_id_at(0), "LONG"); });
    key(KEY_ESC);
    find_disks();
    key(KEY_DOWN); // to the keyword item
    key(KEY_ENTER);
    keys(file_keyword.substr(0, 41).c_str());
    key(KEY_ENTER);
    then([] { EXPECT_EQ(file_name_at(0), "long    .txt"); });
    key(KEY_ESC);
    find_files();
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(SearchTest, FindFilesByPatternAndByKeyword) {
    key(KEY_ENTER); // By filename
    keys("co");
    key(KEY_ENTER);
    then([] {
        EXPECT_EQ(file_name_at(0), "command .com");
        EXPECT_EQ(file_name_at(1), "config  .sys");
        EXPECT_EQ(file_name_at(2), "");
    });
    key(KEY_ESC);
    find_files();
    // A pattern of blanks is searched as an empty pattern: every file.
    key(KEY_ENTER);
    keys("  ");
    key(KEY_ENTER);
    then([] { EXPECT_EQ(file_name_at(2), "doom    .exe"); });
    key(KEY_ESC);
    find_files();
    // Polish letters in a keyword: the ASCII rule leaves them as they are.
    key(KEY_DOWN);
    key(KEY_ENTER);
    keys("\x86WICZENIA");
    key(KEY_ENTER);
    then([] {
        EXPECT_EQ(file_name_at(0), "config  .sys");
        EXPECT_EQ(file_name_at(1), "");
    });
    key(KEY_ESC);
    find_files();
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(SearchTest, TheKeywordItemTakenOnceIsOfferedNextTime) {
    key(KEY_DOWN);
    key(KEY_ENTER);
    key(KEY_ESC); // Esc in the text dialogue still keeps the choice
    find_files();
    EXPECT_EQ(find_files_choice(), 2);
    key(KEY_ENTER); // the preselected item is the keyword one
    keys("game");
    key(KEY_ENTER);
    then([] { EXPECT_EQ(file_name_at(0), "doom    .exe"); });
    key(KEY_ESC);
    find_files();
    key(KEY_ESC); // Esc in the choice list
    find_files();
    EXPECT_EQ(find_files_choice(), 2);
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(SearchTest, ShowDiskTakesTheIdInAnyCase) {
    keys("ab1");
    key(KEY_ENTER);
    then([] {
        EXPECT_EQ(file_name_at(0), "command .com");
        EXPECT_EQ(file_name_at(2), "");
    });
    key(KEY_ESC);
    show_disk();
    keys("zz9");
    key(KEY_ENTER);
    expect_dialog("Disk ZZ9 is not registered in the database !");
    show_disk();
    key(KEY_ESC);
    show_disk();
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(SearchTest, ShowAllOnAnEmptyCatalogue) {
    write_home_file("QM_FILES.DAT", "");
    expect_dialog("Nothing was found in the database !");
    show_all_files();
    EXPECT_EQ(keys_left(), 0);
}

} // namespace
