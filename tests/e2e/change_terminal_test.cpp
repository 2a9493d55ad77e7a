// Changing the catalogue in the real terminal: a comment, a file deleted from the floppy,
// Update after the floppy changed, and Find place; checked afterwards in the catalogue
// files and with mtools.
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

// The tests take this text as the sign that the menu with the disk list and Find place is open;
// the letters l and p are sent once it shows.
const char* const MENU_SHOWN = "Show the list of all registered diskettes";
const char* const FILE_LIST_SHOWN = " ENTER List archive";
// In a file record the last field read here, the comment, begins at 91 and takes 42 bytes, which
// gives 133.
constexpr size_t FILE_RECORD = 133;
constexpr size_t DISK_RECORD = 68;

// The field is cut at its first zero byte; a field filled to the end has none, find gives npos and
// the whole field is kept. The offset must lie inside the string, or substr throws.
std::string text_at(const std::string& bytes, size_t at, size_t size) {
    std::string field = bytes.substr(at, size);
    return field.substr(0, field.find('\0'));
}

// Folder and name to comment of the file records in use.
std::map<std::string, std::string> catalogued_files(const std::string& bytes) {
    std::map<std::string, std::string> files;
    // A cut-off record at the end is left out: with 300 bytes the loop reads at 0 and 133 and
    // stops at 266, as 266 + 133 is more than 300.
    for (size_t at = 0; at + FILE_RECORD <= bytes.size(); at += FILE_RECORD) {
        if (bytes[at] == 0 && bytes[at + 1] == 0) {
            // The folder field ends with a backslash, so joining is enough for a full path:
            // "\SUB\" and "NOTES.DOC" give "\SUB\NOTES.DOC".
            files[text_at(bytes, at + 26, 65) + text_at(bytes, at + 2, 13)] =
                text_at(bytes, at + 91, 42);
        }
    }
    return files;
}

TEST(ChangingTheCatalogueInTerminal, CommentDeleteFromDiskUpdateAndFindPlace) {
    ScratchHome scratch;
    const std::string& home = scratch.path;
    std::string image = home + "drives/A";
    make_floppy(image, {"README.TXT", "GAME.EXE", "SUB/NOTES.DOC"});
    // Declared after the scratch folder and so destroyed before it: the tmux server is gone by the
    // time the folder is removed.
    TmuxSession tmux(home, "TAMSOLIN_MOUSE=0");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    // An ASSERT inside a helper leaves just that helper. The wrapper ends the test as well, so
    // that no keys go to a screen that never came.
    ASSERT_NO_FATAL_FAILURE(start_new_disk(tmux, "B7"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Comment for disk B7", "Enter"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "successfuly registered.", "Enter"));

    // The file list of B7: a comment on README.TXT, then GAME.EXE off the floppy.
    tmux.keys("M-o");
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, MENU_SHOWN, "l"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, " ENTER Disk list", "Enter"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, FILE_LIST_SHOWN, "F5"));
    ASSERT_TRUE(tmux.wait_for(" Enter comment ")) << tmux.screen();
    tmux.type("Read me first");
    ASSERT_TRUE(tmux.wait_for("Read me first")) << tmux.screen();
    tmux.keys("Enter");
    // The typed text is on the screen already, so the wait asks for it right behind a column bar,
    // as the list shows it.
    ASSERT_TRUE(tmux.wait_for("\u2502Read me first")) << tmux.screen();
    // Moving the bar may change nothing but colours, so the picture is taken with escape
    // sequences, and before Down is sent.
    std::string on_readme = tmux.screen_with_colours();
    tmux.keys("Down");
    // F8 acts on the selected file. Sent before the bar has moved, it would ask about README.TXT
    // instead of GAME.EXE.
    ASSERT_TRUE(tmux.wait_changed(on_readme)) << tmux.screen();
    tmux.keys("F8");
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Delete file GAME.EXE from database ?", "y"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Delete A:\\GAME.EXE from disk ?", "y"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Comment for disk B7", "Enter"));
    ASSERT_TRUE(tmux.wait_for(FILE_LIST_SHOWN)) << tmux.screen();
    // The list shows names in small letters, with the first part filled up to eight places.
    ASSERT_TRUE(tmux.wait_for("notes   .doc")) << tmux.screen();
    // The list reloads once the disk record is stored, which reaches the medium first.
    EXPECT_TRUE(tmux.wait_gone("game    .exe")) << tmux.screen();
    tmux.keys("Escape");
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, " ENTER Disk list", "Escape"));
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for("Information about diskettes")) << tmux.screen();

    // The floppy changes behind the program's back; Update reads it again.
    write_file(home + "new.txt", "new");
    run_tool("mcopy -i " + shell_quote(image) + " " + shell_quote(home + "new.txt") +
             " ::/NEW.TXT");
    tmux.keys("M-d");
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, " Optimize    ", "u"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Insert disk for drive A:", "Enter"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "This is disk B7", "Enter"));
    // Escape leaves the comment question and the update still completes.
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Comment for disk B7", "Escape"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Updating disk B7 completed !", "Enter"));

    // Find place for 100 KB: the floppy is the only disk.
    tmux.keys("M-o");
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, MENU_SHOWN, "p"));
    ASSERT_TRUE(tmux.wait_for(" Enter required disk space (in KB) ")) << tmux.screen();
    tmux.type("100");
    ASSERT_TRUE(tmux.wait_for(" Enter required disk space (in KB) ")) << tmux.screen();
    // The title was there before typing, so it says nothing about the digits; these are looked for
    // in the input row, number 13 counted from 0.
    ASSERT_TRUE(poll_until([&] { return tmux.line(13).find("100") != std::string::npos; }, 5000))
        << tmux.screen();
    tmux.keys("Enter");
    char free_line[64];
    // The number is right-aligned in nine places, so 1457664 gives "Free :  1457664". It is taken
    // from the image, which by now has lost GAME.EXE and gained NEW.TXT.
    std::snprintf(free_line, sizeof free_line, "Free :%9lu", floppy_free_bytes(image));
    ASSERT_TRUE(tmux.wait_for("Suggested disk : B7")) << tmux.screen();
    EXPECT_NE(tmux.screen().find(free_line), std::string::npos) << free_line << "\n"
                                                                << tmux.screen();
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Find next disk ?", "n"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "There is no more disks !", "Enter"));
    ASSERT_TRUE(tmux.wait_for("Find the disk with following free disk space")) << tmux.screen();
    ASSERT_NO_FATAL_FAILURE(quit(tmux));

    std::string listing = run_tool("mdir -/ -a -i " + shell_quote(image) + " ::");
    EXPECT_EQ(listing.find("GAME"), std::string::npos) << listing;
    std::string report;
    EXPECT_TRUE(fsck_clean(image, &report)) << report;
    // README.TXT must keep its comment through the update, NEW.TXT comes in without one, and
    // GAME.EXE is gone. The map is compared whole, so an extra file fails too.
    std::map<std::string, std::string> expected{
        {"\\README.TXT", "Read me first"}, {"\\NEW.TXT", ""}, {"\\SUB\\NOTES.DOC", ""}};
    EXPECT_EQ(catalogued_files(read_file(home + "QM_FILES.DAT")), expected);
    std::string disks = read_file(home + "QM_DISKS.DAT");
    int in_use = 0;
    for (size_t at = 0; at + DISK_RECORD <= disks.size(); at += DISK_RECORD) {
        if (disks[at] != 0 || disks[at + 1] != 0) {
            continue;
        }
        ++in_use;
        EXPECT_EQ(text_at(disks, at + 2, 5), "B7");
        // Going through unsigned char keeps a byte of 0x80 or more from being widened as a
        // negative number, which would set all the higher bits.
        auto byte = [&](size_t i) {
            return static_cast<unsigned long>(static_cast<unsigned char>(disks[at + 9 + i]));
        };
        // Lowest byte first: 00 3E 16 00 becomes 0x00163E00, which is 1457664.
        unsigned long free_bytes = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
        EXPECT_EQ(free_bytes, floppy_free_bytes(image));
    }
    EXPECT_EQ(in_use, 1);
}

} // namespace
