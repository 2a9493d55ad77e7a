// The terminal closed (SIGHUP) or the program killed at Update's comment prompt: the disk
// stays registered with its record and its files once each, comments kept, and the next
// start lists it and updates it.
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

const char* const MENU_SHOWN = "Show the list of all registered diskettes";
// Record layout as the program stores it. The last field ends the record: 91 + 42 = 133 for a
// file, 13 + 55 = 68 for a disk. The numbers are repeated here, so a change of layout must be made
// here too.
constexpr size_t FILE_RECORD = 133;
constexpr size_t DISK_RECORD = 68;
constexpr size_t FILE_NAME_AT = 2;
constexpr size_t FILE_DIR_AT = 26;
constexpr size_t FILE_COMMENT_AT = 91;
constexpr size_t DISK_ID_AT = 2;
constexpr size_t DISK_COMMENT_AT = 13;

// Cuts a fixed-width field at its first zero byte; a field filled to the end has none and is
// returned whole. The start must lie inside the data, or substr throws.
std::string text_at(const std::string& bytes, size_t at, size_t size) {
    std::string field = bytes.substr(at, size);
    return field.substr(0, field.find('\0'));
}

// Reads two bytes without a bounds check, so callers pass only the start of a record that lies
// wholly inside the data.
bool in_use(const std::string& bytes, size_t at) {
    return bytes[at] == 0 && bytes[at + 1] == 0;
}

// Folder and name of each file record in use, with its comment; a second record of the same
// file counts it twice.
std::multimap<std::string, std::string> catalogued_files(const std::string& bytes) {
    std::multimap<std::string, std::string> files;
    // The condition asks for a full record, so an incomplete one at the end is left out. The key
    // joins folder and name: "\" and "NEW.TXT" give "\NEW.TXT".
    for (size_t at = 0; at + FILE_RECORD <= bytes.size(); at += FILE_RECORD) {
        if (in_use(bytes, at)) {
            files.emplace(text_at(bytes, at + FILE_DIR_AT, 65) +
                              text_at(bytes, at + FILE_NAME_AT, 13),
                          text_at(bytes, at + FILE_COMMENT_AT, 42));
        }
    }
    return files;
}

// The comments of the disk records in use.
std::vector<std::string> catalogued_disks(const std::string& bytes) {
    std::vector<std::string> disks;
    // Each entry is the identifier, a colon and the comment, as "B7:Mine", so one comparison
    // covers the number of disks and their contents.
    for (size_t at = 0; at + DISK_RECORD <= bytes.size(); at += DISK_RECORD) {
        if (in_use(bytes, at)) {
            disks.push_back(text_at(bytes, at + DISK_ID_AT, 5) + ":" +
                            text_at(bytes, at + DISK_COMMENT_AT, 55));
        }
    }
    return disks;
}

// Needs the main menu on the screen and leaves the program at the comment prompt. Each key waits
// for the text it answers, since an early key could reach the wrong window. A failed ASSERT
// returns from this helper only, hence the ASSERT_NO_FATAL_FAILURE around each call.
void start_update(const TmuxSession& tmux) {
    tmux.keys("M-d");
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, " Optimize    ", "u"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Insert disk for drive A:", "Enter"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "This is disk B7", "Enter"));
    ASSERT_TRUE(tmux.wait_for("Comment for disk B7")) << tmux.screen();
}

TEST(UpdateHangUp, AtTheCommentPromptTheDiskStaysWholeAndTheNextStartListsAndUpdatesIt) {
    ScratchHome scratch;
    const std::string& home = scratch.path;
    std::string image = home + "drives/A";
    make_floppy(image, {"README.TXT", "GAME.EXE", "SUB/NOTES.DOC"});
    {
        // The block ends this session before the catalogue is edited by hand below.
        TmuxSession tmux(home, "TAMSOLIN_MOUSE=0");
        ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
        ASSERT_NO_FATAL_FAILURE(start_new_disk(tmux, "B7"));
        ASSERT_TRUE(tmux.wait_for("Comment for disk B7")) << tmux.screen();
        tmux.type("Mine");
        ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Mine", "Enter"));
        ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "successfuly registered.", "Enter"));
        ASSERT_NO_FATAL_FAILURE(quit(tmux));
    }
    // A file comment, as F5 would store it.
    std::string files = read_file(home + "QM_FILES.DAT");
    for (size_t at = 0; at + FILE_RECORD <= files.size(); at += FILE_RECORD) {
        if (text_at(files, at + FILE_NAME_AT, 13) == "README.TXT") {
            // Nine bytes replace nine, the eight letters and their closing zero, so the records
            // behind this one do not move.
            files.replace(at + FILE_COMMENT_AT, 9, std::string("Read me!\0", 9));
        }
    }
    write_file(home + "QM_FILES.DAT", files);
    const std::multimap<std::string, std::string> before = catalogued_files(files);
    ASSERT_EQ(before.size(), 3u);
    // A file the catalogue does not know gives Update something to add. Without it, an Update that
    // had already stored its work would look the same as one that had not.
    write_file(home + "new.txt", "new");
    run_tool("mcopy -i " + shell_quote(image) + " " + shell_quote(home + "new.txt") +
             " ::/NEW.TXT");

    // A program can catch HUP and tidy up, but KILL gives it no chance, so there the files must be
    // whole as they stand. The second round also starts from what the first one left.
    for (const char* signal : {"HUP", "KILL"}) {
        std::remove((home + "exit-code.txt").c_str()); // each run's own exit code
        TmuxSession tmux(home, "TAMSOLIN_MOUSE=0");
        ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
        ASSERT_NO_FATAL_FAILURE(start_update(tmux));
        tmux.signal_program(signal);
        // The files are read only after the program has ended, so nothing is still writing to
        // them.
        EXPECT_NE(tmux.wait_exit(), -1) << signal;
        EXPECT_EQ(catalogued_files(read_file(home + "QM_FILES.DAT")), before) << signal;
        EXPECT_EQ(catalogued_disks(read_file(home + "QM_DISKS.DAT")),
                  std::vector<std::string>{"B7:Mine"})
            << signal;
    }

    std::remove((home + "exit-code.txt").c_str());
    TmuxSession tmux(home, "TAMSOLIN_MOUSE=0");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    tmux.keys("M-o");
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, MENU_SHOWN, "l"));
    ASSERT_TRUE(tmux.wait_for(" ENTER Disk list")) << tmux.screen();
    ASSERT_TRUE(tmux.wait_for("Mine")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("B7"), std::string::npos) << tmux.screen();
    // The first Escape leaves the list for the open menu and the second closes the menu. Waiting
    // in between keeps the two from running together.
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for("Information about diskettes")) << tmux.screen();
    ASSERT_NO_FATAL_FAILURE(start_update(tmux));
    // Enter alone accepts the comment as offered, which is why "Mine" is expected again at the
    // end.
    tmux.keys("Enter");
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Updating disk B7 completed !", "Enter"));
    ASSERT_NO_FATAL_FAILURE(quit(tmux));
    // A finished Update adds exactly one file, with no comment. The rest must equal the earlier
    // state, including the comment put on README.TXT by hand.
    std::multimap<std::string, std::string> after = before;
    after.emplace("\\NEW.TXT", "");
    EXPECT_EQ(catalogued_files(read_file(home + "QM_FILES.DAT")), after);
    EXPECT_EQ(catalogued_disks(read_file(home + "QM_DISKS.DAT")),
              std::vector<std::string>{"B7:Mine"});
}

} // namespace
