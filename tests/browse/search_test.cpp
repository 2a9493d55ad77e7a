#include "browse/browse_session.h"

#include "browse/browse_commands.h"
#include "platform/keyboard.h"

#include <string>

namespace {

struct SearchTest : BrowseSession {
    void SetUp() override {
        BrowseSession::SetUp();
        find_files_choice = 1;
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
    key(13);
    then([] {
        EXPECT_EQ(disk_id_at(0), "AB1");
        EXPECT_EQ(disk_id_at(1), "G1");
        EXPECT_EQ(disk_id_at(2), "");
    });
    key(27);
    find_disks();
    // Blanks only, then Esc: no list, no message.
    keys("   ");
    key(13);
    find_disks();
    key(27);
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
    key(13);
    expect_dialog("Nothing was found in the database !");
    find_disks();
    keys(disk_keyword.substr(0, 54).c_str());
    key(13);
    then([] { EXPECT_EQ(disk_id_at(0), "LONG"); });
    key(27);
    find_disks();
    scan(SCAN_DOWN); // to the keyword item
    key(13);
    keys(file_keyword.substr(0, 41).c_str());
    key(13);
    then([] { EXPECT_EQ(file_name_at(0), "long    .txt"); });
    key(27);
    find_files();
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(SearchTest, FindFilesByPatternAndByKeyword) {
    key(13); // By filename
    keys("co");
    key(13);
    then([] {
        EXPECT_EQ(file_name_at(0), "command .com");
        EXPECT_EQ(file_name_at(1), "config  .sys");
        EXPECT_EQ(file_name_at(2), "");
    });
    key(27);
    find_files();
    // A pattern of blanks is searched as an empty pattern: every file.
    key(13);
    keys("  ");
    key(13);
    then([] { EXPECT_EQ(file_name_at(2), "doom    .exe"); });
    key(27);
    find_files();
    // Polish letters in a keyword: the ASCII rule leaves them as they are.
    scan(SCAN_DOWN);
    key(13);
    keys("\x86WICZENIA");
    key(13);
    then([] {
        EXPECT_EQ(file_name_at(0), "config  .sys");
        EXPECT_EQ(file_name_at(1), "");
    });
    key(27);
    find_files();
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(SearchTest, TheKeywordItemTakenOnceIsOfferedNextTime) {
    scan(SCAN_DOWN);
    key(13);
    key(27); // Esc in the text dialogue still keeps the choice
    find_files();
    EXPECT_EQ(find_files_choice, 2);
    key(13); // the preselected item is the keyword one
    keys("game");
    key(13);
    then([] { EXPECT_EQ(file_name_at(0), "doom    .exe"); });
    key(27);
    find_files();
    key(27); // Esc in the choice list
    find_files();
    EXPECT_EQ(find_files_choice, 2);
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(SearchTest, ShowDiskTakesTheIdInAnyCase) {
    keys("ab1");
    key(13);
    then([] {
        EXPECT_EQ(file_name_at(0), "command .com");
        EXPECT_EQ(file_name_at(2), "");
    });
    key(27);
    show_disk();
    keys("zz9");
    key(13);
    expect_dialog("Disk ZZ9 is not registered in the database !");
    show_disk();
    key(27);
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
