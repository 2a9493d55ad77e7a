// The menu program finds a disk's remembered image by itself when a command asks for that
// disk's diskette, in the real terminal, and stops using it once the image has changed.
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

const char* const MENU_SHOWN = "Show the list of all registered diskettes";
const char* const FILE_LIST_SHOWN = " ENTER List archive";
const char* const LISTING_SHOWN = "  Packed ";

// Moves the file list's cursor to the row showing `name`.
void cursor_to(const TmuxSession& tmux, const std::string& name) {
    ASSERT_TRUE(tmux.wait_for(name)) << tmux.screen();
    int target = 0;
    for (int row = 4; row < 24 && target == 0; ++row) {
        target = tmux.line(row).find(name) != std::string::npos ? row : 0;
    }
    ASSERT_NE(target, 0) << tmux.screen();
    for (int row = 4; row < target; ++row) {
        std::string before = tmux.screen_with_colours();
        tmux.keys("Down");
        ASSERT_TRUE(tmux.wait_changed(before)) << tmux.screen();
    }
}

void open_all_files(const TmuxSession& tmux) {
    tmux.keys("M-o");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    tmux.keys("a");
    ASSERT_TRUE(tmux.wait_for(FILE_LIST_SHOWN)) << tmux.screen();
}

// Esc leaves the list for the Options menu, still open on Show all; "a" opens it anew.
void reopen_all_files(const TmuxSession& tmux) {
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for("Show the list of all files in the database")) << tmux.screen();
    tmux.keys("a");
    ASSERT_TRUE(tmux.wait_for(FILE_LIST_SHOWN)) << tmux.screen();
}

TEST(RememberedImageInTerminal, CommandsFindTheImageUntilItChanges) {
    ScratchHome scratch;
    const std::string& home = scratch.path;
    write_file(home + "QM_CNFG.CFG", settings_without_clock());
    fs::create_directories(home + "images");
    fs::create_directories(home + "drives");
    std::string image = home + "images/games.img";
    make_floppy(image, {"README.TXT", "KEEP.TXT"});
    std::string folder = home + "zip-source/";
    fs::create_directories(folder);
    write_file(folder + "inside.txt", "inside the archive\n");
    run_tool("cd " + shell_quote(folder) + " && zip -q -X games.zip inside.txt");
    run_tool("mcopy -i " + shell_quote(image) + " " + shell_quote(folder + "games.zip") +
             " ::/GAMES.ZIP");
    fs::create_symlink(image, home + "drives/A");
    RunResult registered = run_command("TAMSOLIN_HOME=" + shell_quote(home) + " " +
                                           TAMSOLIN_BINARY + " register Z1 " + shell_quote(image),
                                       home);
    ASSERT_EQ(registered.exit_code, 0) << registered.err;

    TmuxSession tmux(home, "TAMSOLIN_MOUSE=0");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    // The diskette is taken out: drive A: holds nothing any more.
    fs::remove(home + "drives/A");

    // The archive listing asks as ever, and Enter lists the remembered image.
    ASSERT_NO_FATAL_FAILURE(open_all_files(tmux));
    ASSERT_NO_FATAL_FAILURE(cursor_to(tmux, "games   .zip"));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("Insert disk Z1 for drive A:")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for(LISTING_SHOWN)) << tmux.screen();
    EXPECT_TRUE(tmux.wait_for("inside  .txt")) << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_gone(LISTING_SHOWN)) << tmux.screen();

    // Deleting a file from the diskette finds it too, and the image loses the file.
    ASSERT_NO_FATAL_FAILURE(reopen_all_files(tmux));
    ASSERT_NO_FATAL_FAILURE(cursor_to(tmux, "readme  .txt"));
    tmux.keys("F8");
    ASSERT_TRUE(tmux.wait_for("Delete file README.TXT from database ?")) << tmux.screen();
    tmux.keys("y");
    ASSERT_TRUE(tmux.wait_for("Delete A:\\README.TXT from disk ?")) << tmux.screen();
    tmux.keys("y");
    ASSERT_TRUE(tmux.wait_for("Comment for disk Z1")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_gone("Comment for disk Z1")) << tmux.screen();
    ASSERT_TRUE(tmux.wait_for(FILE_LIST_SHOWN)) << tmux.screen();
    int status = 0;
    run_tool("mdir -i " + shell_quote(image) + " ::/README.TXT", &status);
    EXPECT_NE(status, 0) << "README.TXT is gone from the image";
    std::string report;
    EXPECT_TRUE(fsck_clean(image, &report)) << report;

    // The image changed behind the catalogue's back: it is no longer used, the user is asked.
    run_tool("mcopy -i " + shell_quote(image) + " " + shell_quote(folder + "inside.txt") +
             " ::/NEW.TXT");
    ASSERT_NO_FATAL_FAILURE(reopen_all_files(tmux));
    ASSERT_NO_FATAL_FAILURE(cursor_to(tmux, "games   .zip"));
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("Insert disk Z1 for drive A:")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("Drive A: is not ready !")) << tmux.screen();
    EXPECT_EQ(tmux.screen().find(LISTING_SHOWN), std::string::npos) << tmux.screen();
    // The user inserts the diskette by hand and goes on: the listing opens as without it.
    fs::create_symlink(image, home + "drives/A");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for(LISTING_SHOWN)) << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_gone(LISTING_SHOWN)) << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for("Show the list of all files in the database")) << tmux.screen();
    ASSERT_NO_FATAL_FAILURE(quit(tmux));
}

} // namespace

namespace {

// Update asks for no disk by its ID, so it cannot fetch an image; but the diskette in the
// drive, registered with no marker, is known by its remembered image.
TEST(RememberedImageInTerminal, UpdateKnowsAnUnmarkedDisketteByItsRememberedImage) {
    ScratchHome scratch;
    const std::string& home = scratch.path;
    write_file(home + "QM_CNFG.CFG", settings_without_clock());
    fs::create_directories(home + "images");
    fs::create_directories(home + "drives");
    std::string image = home + "images/tools.img";
    make_floppy(image, {"TOOL.EXE"});
    RunResult registered =
        run_command("TAMSOLIN_HOME=" + shell_quote(home) + " " + TAMSOLIN_BINARY +
                        " register --no-marker U1 " + shell_quote(image),
                    home);
    ASSERT_EQ(registered.exit_code, 0) << registered.err;
    fs::create_symlink(image, home + "drives/A");

    TmuxSession tmux(home, "TAMSOLIN_MOUSE=0");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    tmux.keys("M-d");
    ASSERT_TRUE(tmux.wait_for(" Optimize    ")) << tmux.screen();
    tmux.keys("u");
    ASSERT_TRUE(tmux.wait_for("Insert disk for drive A:")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("This is disk U1")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("Comment for disk U1")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("Updating disk U1 completed !")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_gone("Updating disk U1 completed !")) << tmux.screen();
    int status = 0;
    run_tool("mdir -i " + shell_quote(image) + " ::/VRQU1", &status);
    EXPECT_NE(status, 0) << "Update writes no marker";
    ASSERT_NO_FATAL_FAILURE(quit(tmux));
}

} // namespace
