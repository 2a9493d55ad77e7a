// The command-line verbs and the menu program on one catalogue: what either writes, the
// other reads.
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Help line of the menu item selected at the start, used as the sign that the menu is ready for
// keys.
const char* const MENU_SHOWN = "Show the list of all registered diskettes";

// The arguments go to the shell as they are, so a caller can pass several words but must quote
// them itself. The change of folder lets relative names such as games.img be found.
// TAMSOLIN_BINARY has to be a string literal, because it is joined to its neighbours at compile
// time.
RunResult run_verb(const std::string& home, const std::string& arguments) {
    return run_command("cd " + shell_quote(home) + " && env TAMSOLIN_HOME=" + shell_quote(home) +
                           " '" TAMSOLIN_BINARY "' " + arguments,
                       home);
}

TEST(VerbsAndMenu, ADiskRegisteredByTheVerbIsListedAndShownByTheMenuProgram) {
    ScratchHome scratch;
    const std::string& home = scratch.path;
    make_floppy(home + "games.img", {"README.TXT", "GAME.EXE", "SUB/NOTES.DOC"});
    RunResult registered = run_verb(home, "register --comment 'Gry i notatki, żółw' g7 games.img");
    ASSERT_EQ(registered.exit_code, 0) << registered.err;
    // The identifier typed as g7 is stored in capitals, and the report goes to the error stream.
    EXPECT_EQ(registered.err, "G7 " + home + "games.img: 3 files\n");

    TmuxSession tmux(home, "TAMSOLIN_MOUSE=0");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    tmux.keys("M-o");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    tmux.keys("l");
    ASSERT_TRUE(tmux.wait_for(" ENTER Disk list")) << tmux.screen();
    // The Polish letters are stored as such: a screen without them shows them unmarked.
    char expected_row[160];
    std::snprintf(expected_row, sizeof expected_row,
                  "\u2502  G7\u2502 1.44 MB\u2502%9lu\u2502Gry i notatki, zolw ",
                  floppy_free_bytes(home + "games.img"));
    // Position 0 means the row must begin with this text; what follows it is not compared.
    EXPECT_EQ(tmux.line(4).find(expected_row), 0u) << expected_row << "\n" << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for(" ENTER List archive")) << tmux.screen();
    // One picture serves all three rows, so the files must be visible together, the one from the
    // subfolder included.
    std::string files = tmux.screen();
    for (const char* row : {"\u2502readme  .txt\u2502  G7\u2502       28\u2502",
                            "\u2502game    .exe\u2502  G7\u2502       28\u2502",
                            "\u2502notes   .doc\u2502  G7\u2502       28\u2502"}) {
        EXPECT_NE(files.find(row), std::string::npos) << row << "\n" << files;
    }
    tmux.keys("Escape");
    // Each Escape is sent only once the window it is meant for is back.
    ASSERT_TRUE(tmux.wait_for(" ENTER Disk list")) << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    ASSERT_NO_FATAL_FAILURE(quit(tmux));
}

TEST(VerbsAndMenu, ADiskRegisteredByTheMenuProgramIsListedByTheVerbs) {
    ScratchHome scratch;
    const std::string& home = scratch.path;
    std::string image = home + "drives/A";
    make_floppy(image, {"LETTER.TXT", "DOCS/PLAN.DOC"});
    TmuxSession tmux(home, "TAMSOLIN_MOUSE=0");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    ASSERT_NO_FATAL_FAILURE(start_new_disk(tmux, "m1"));
    ASSERT_TRUE(tmux.wait_for("Comment for disk M1")) << tmux.screen();
    tmux.type("Letters");
    ASSERT_TRUE(tmux.wait_for("Letters")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("Disk M1 has been successfuly registered.")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_gone("successfuly registered")) << tmux.screen();
    ASSERT_NO_FATAL_FAILURE(quit(tmux));

    RunResult disks = run_verb(home, "disks --format csv");
    EXPECT_EQ(disks.exit_code, 0) << disks.err;
    // New disk from an image drive remembers the image, links followed.
    // New disk keeps the label and the serial number as mtools reads them.
    std::string volume = disks.out.substr(disks.out.rfind(',', disks.out.rfind(',') - 1));
    EXPECT_EQ(disks.out, "id,capacity_kb,free_bytes,comment,source,label,serial\nM1,1440," +
                             std::to_string(floppy_free_bytes(image)) + ",Letters," +
                             std::filesystem::canonical(image).string() + volume);
    ASSERT_EQ(volume.size(), std::string(",MEDIUM,XXXX-XXXX\n").size()) << volume;
    EXPECT_EQ(volume.substr(0, 8), ",MEDIUM,");
    std::string serial = volume.substr(8, 4) + volume.substr(13, 4);
    EXPECT_NE(run_tool("minfo -i " + shell_quote(image) + " ::").find("serial number: " + serial),
              std::string::npos);
    RunResult files = run_verb(home, "files");
    EXPECT_EQ(files.exit_code, 0) << files.err;
    EXPECT_NE(files.out.find("M1   LETTER.TXT           28 "), std::string::npos) << files.out;
    EXPECT_NE(files.out.find("M1   PLAN.DOC             28 "), std::string::npos) << files.out;
    EXPECT_NE(files.out.find("\\DOCS\\PLAN.DOC\n"), std::string::npos) << files.out;
    // The same diskette given to the verb is known by the marker the menu program wrote.
    RunResult again = run_verb(home, "register M2 drives/A");
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_EQ(again.err, "skipped " + image + ": already registered as M1 (its marker)\n");
}

} // namespace
