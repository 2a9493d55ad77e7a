// The menu program finds a disk's remembered image by itself when a command asks for that
// disk's diskette, in the real terminal, and stops using it once the image has changed.
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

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

namespace {

const char* const DISK_MENU_SHOWN = " Optimize    ";
const char* const OPTIONS_MENU_SHOWN = " Check disk ";
const char* const ID_QUESTION = " Enter disk ID ";

// Every file of the program folder by name, byte for byte.
std::map<std::string, std::string> folder_files(const std::string& home) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(home)) {
        if (entry.is_regular_file()) {
            files[entry.path().filename().string()] = read_file(entry.path().string());
        }
    }
    return files;
}

// What the verbs say of the disk: its record with its source, and its files with their
// comments.
std::string catalogued(const std::string& home) {
    std::string verb = "TAMSOLIN_HOME=" + shell_quote(home) + " " + TAMSOLIN_BINARY;
    return run_tool(verb + " disks --format csv") + run_tool(verb + " files --format csv");
}

// Opens the menu with its Alt key, starts the command by its letter and answers Continue.
void continue_command(const TmuxSession& tmux, const std::string& alt_key,
                      const std::string& menu_shown, const std::string& item_key) {
    tmux.keys(alt_key);
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, menu_shown, item_key));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Insert disk for drive A:", "Enter"));
}

// Types the ID into the disk ID question and confirms it.
void answer_disk_id(const TmuxSession& tmux, const std::string& typed) {
    ASSERT_TRUE(tmux.wait_for(ID_QUESTION)) << tmux.screen();
    tmux.type(typed);
    ASSERT_TRUE(tmux.wait_for(typed)) << tmux.screen();
    tmux.keys("Enter");
}

// Update and Check disk name their diskette by its marker, so with drive A: empty they ask
// which disk is meant and take its remembered image while it is unchanged.
TEST(RememberedImageInTerminal, UpdateAndCheckDiskAskWhichDiskAnEmptyDriveShouldHold) {
    ScratchHome scratch;
    const std::string& home = scratch.path;
    write_file(home + "QM_CNFG.CFG", settings_without_clock());
    fs::create_directories(home + "drives"); // and no A in it: the drive is empty
    std::string image = home + "images/games.img";
    make_floppy(image, {"README.TXT", "KEEP.TXT", "SUB/NOTES.DOC"});
    std::string descriptions = home + "descript.ion";
    write_file(descriptions, "README.TXT Read me first\r\nKEEP.TXT Keep this one\r\n");
    run_tool("mcopy -i " + shell_quote(image) + " " + shell_quote(descriptions) +
             " ::/DESCRIPT.ION");
    RunResult registered =
        run_command("TAMSOLIN_HOME=" + shell_quote(home) + " " + TAMSOLIN_BINARY +
                        " register --descriptions " + "--comment Games Z1 " + shell_quote(image),
                    home);
    ASSERT_EQ(registered.exit_code, 0) << registered.err;
    std::string before = catalogued(home);
    ASSERT_NE(before.find("Read me first"), std::string::npos) << before;
    ASSERT_NE(before.find("NOTES.DOC"), std::string::npos) << before;

    TmuxSession tmux(home, "TAMSOLIN_MOUSE=0");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();

    // Esc at the question ends Update with nothing changed; a disk not registered is told.
    std::map<std::string, std::string> files_before = folder_files(home);
    ASSERT_NO_FATAL_FAILURE(continue_command(tmux, "M-d", DISK_MENU_SHOWN, "u"));
    ASSERT_TRUE(tmux.wait_for(ID_QUESTION)) << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_gone(ID_QUESTION)) << tmux.screen();
    ASSERT_TRUE(tmux.wait_for(DISK_MENU_SHOWN)) << tmux.screen();
    ASSERT_NO_FATAL_FAILURE(continue_command(tmux, "M-d", DISK_MENU_SHOWN, "u"));
    ASSERT_NO_FATAL_FAILURE(answer_disk_id(tmux, "q9"));
    ASSERT_NO_FATAL_FAILURE(
        wait_and_press(tmux, "Disk Q9 is not registered in the database !", "Enter"));
    ASSERT_TRUE(tmux.wait_gone("is not registered")) << tmux.screen();
    EXPECT_EQ(tmux.screen().find("This is disk"), std::string::npos) << tmux.screen();
    EXPECT_EQ(folder_files(home), files_before);

    // Update reads the remembered image as the diskette in the drive: the records and the
    // remembered source come out as they were.
    ASSERT_NO_FATAL_FAILURE(continue_command(tmux, "M-d", DISK_MENU_SHOWN, "u"));
    ASSERT_NO_FATAL_FAILURE(answer_disk_id(tmux, "z1"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "This is disk Z1", "Enter"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Comment for disk Z1", "Enter"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Updating disk Z1 completed !", "Enter"));
    ASSERT_TRUE(tmux.wait_gone("Updating disk Z1 completed !")) << tmux.screen();
    EXPECT_EQ(catalogued(home), before);
    EXPECT_EQ(read_file(home + "QM_SOURCES.TXT"), files_before["QM_SOURCES.TXT"]);
    EXPECT_FALSE(fs::exists(home + "drives/A"));

    // Check disk the same way reaches the disk's list.
    ASSERT_NO_FATAL_FAILURE(continue_command(tmux, "M-o", OPTIONS_MENU_SHOWN, "c"));
    ASSERT_NO_FATAL_FAILURE(answer_disk_id(tmux, "z1"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "This is disk Z1", "Enter"));
    ASSERT_TRUE(tmux.wait_for(FILE_LIST_SHOWN)) << tmux.screen();
    ASSERT_TRUE(tmux.wait_for("readme  .txt")) << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_gone(FILE_LIST_SHOWN)) << tmux.screen();

    // Once the image changed it is not used unasked: Update asks whether to read it anew,
    // and No ends it with nothing changed; Check disk finds the drive not ready, and the
    // user inserts the diskette by hand and retries.
    run_tool("mcopy -i " + shell_quote(image) + " " + shell_quote(descriptions) + " ::/NEW.TXT");
    std::string changed = catalogued(home);
    ASSERT_NO_FATAL_FAILURE(continue_command(tmux, "M-d", DISK_MENU_SHOWN, "u"));
    ASSERT_NO_FATAL_FAILURE(answer_disk_id(tmux, "z1"));
    ASSERT_NO_FATAL_FAILURE(
        wait_and_press(tmux, "The image of disk Z1 has changed.  Read it anew ?", "n"));
    ASSERT_TRUE(tmux.wait_gone("has changed")) << tmux.screen();
    EXPECT_EQ(tmux.screen().find("This is disk"), std::string::npos) << tmux.screen();
    EXPECT_EQ(catalogued(home), changed);
    ASSERT_NO_FATAL_FAILURE(continue_command(tmux, "M-o", OPTIONS_MENU_SHOWN, "c"));
    ASSERT_NO_FATAL_FAILURE(answer_disk_id(tmux, "z1"));
    ASSERT_TRUE(tmux.wait_for(" Drive A: is not ready !")) << tmux.screen();
    fs::create_symlink(image, home + "drives/A");
    tmux.keys("Enter");
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "This is disk Z1", "Escape"));
    ASSERT_TRUE(tmux.wait_gone("This is disk Z1")) << tmux.screen();

    // The diskette put in while the question is open, an empty answer goes on with it.
    fs::remove(home + "drives/A");
    ASSERT_NO_FATAL_FAILURE(continue_command(tmux, "M-o", OPTIONS_MENU_SHOWN, "c"));
    ASSERT_TRUE(tmux.wait_for(ID_QUESTION)) << tmux.screen();
    fs::create_symlink(image, home + "drives/A");
    tmux.keys("Enter");
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "This is disk Z1", "Escape"));
    ASSERT_TRUE(tmux.wait_gone("This is disk Z1")) << tmux.screen();

    // With a diskette in the drive the command asks no disk ID at all.
    ASSERT_NO_FATAL_FAILURE(continue_command(tmux, "M-o", OPTIONS_MENU_SHOWN, "c"));
    ASSERT_TRUE(tmux.wait_for("This is disk Z1")) << tmux.screen();
    EXPECT_EQ(tmux.screen().find(ID_QUESTION), std::string::npos) << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_gone("This is disk Z1")) << tmux.screen();
    ASSERT_NO_FATAL_FAILURE(quit(tmux));
}

// A changed image without a marker, named through the disk ID question, is read anew once
// the user says so, every comment of the files that stayed kept; a changed packed image
// in the drive is known by its remembered place.
TEST(RememberedImageInTerminal, UpdateReadsAChangedImageTheUserNamedAndAPackedOneInTheDrive) {
    ScratchHome scratch;
    const std::string& home = scratch.path;
    write_file(home + "QM_CNFG.CFG", settings_without_clock());
    fs::create_directories(home + "drives");
    std::string image = home + "images/plain.img";
    make_floppy(image, {"README.TXT", "GOES.TXT"});
    std::string packed = home + "images/packed.img";
    make_floppy(packed, {"INSIDE.TXT"});
    run_tool("gzip " + shell_quote(packed));
    std::string verb = "TAMSOLIN_HOME=" + shell_quote(home) + " " + TAMSOLIN_BINARY;
    run_tool(verb + " register --no-marker Z2 " + shell_quote(image));
    run_tool(verb + " register Z3 " + shell_quote(packed + ".gz"));
    run_tool(verb + " comment Z2 --file README.TXT 'Read me first'");
    run_tool(verb + " comment Z2 'Plain disk'");
    std::string descriptions = home + "new.txt";
    write_file(descriptions, "new");
    run_tool("mcopy -i " + shell_quote(image) + " " + shell_quote(descriptions) + " ::/NEW.TXT");
    run_tool("mdel -i " + shell_quote(image) + " ::/GOES.TXT");
    // The packed image changed where it is remembered: unpacked, a file added, packed again.
    run_tool("cd " + shell_quote(home + "images") + " && gunzip packed.img.gz && mcopy -i " +
             "packed.img " + shell_quote(descriptions) + " ::/MORE.TXT && gzip packed.img");

    TmuxSession tmux(home, "TAMSOLIN_MOUSE=0");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    ASSERT_NO_FATAL_FAILURE(continue_command(tmux, "M-d", DISK_MENU_SHOWN, "u"));
    ASSERT_NO_FATAL_FAILURE(answer_disk_id(tmux, "z2"));
    ASSERT_NO_FATAL_FAILURE(
        wait_and_press(tmux, "The image of disk Z2 has changed.  Read it anew ?", "y"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "This is disk Z2", "Enter"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Comment for disk Z2", "Enter"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Updating disk Z2 completed !", "Enter"));
    ASSERT_TRUE(tmux.wait_gone("Updating disk Z2 completed !")) << tmux.screen();
    std::string after = catalogued(home);
    EXPECT_NE(after.find("Z2,1440,"), std::string::npos) << after;
    EXPECT_NE(after.find("Plain disk"), std::string::npos) << after;
    EXPECT_NE(after.find("Z2,README.TXT,"), std::string::npos) << after;
    EXPECT_NE(after.find("Read me first"), std::string::npos) << after;
    EXPECT_NE(after.find("Z2,NEW.TXT,"), std::string::npos) << after;
    EXPECT_EQ(after.find("GOES.TXT"), std::string::npos) << after;
    EXPECT_NE(run_tool(verb + " status --format csv Z2").find("Z2,unchanged,"), std::string::npos);

    fs::create_symlink(packed + ".gz", home + "drives/A");
    ASSERT_NO_FATAL_FAILURE(continue_command(tmux, "M-d", DISK_MENU_SHOWN, "u"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "This is disk Z3", "Enter"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Comment for disk Z3", "Enter"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Updating disk Z3 completed !", "Enter"));
    ASSERT_TRUE(tmux.wait_gone("Updating disk Z3 completed !")) << tmux.screen();
    EXPECT_NE(catalogued(home).find("Z3,MORE.TXT,"), std::string::npos) << catalogued(home);
    ASSERT_NO_FATAL_FAILURE(quit(tmux));
}

} // namespace
