// One catalogue open in two terminals at once, beside the register verb: the disk list left
// open in the first terminal while the second deletes disks and the verb registers others
// into their free slots. F5 and F8 on the rows that still show the deleted disks must not
// touch the disks now in those slots; checked afterwards in the database files.
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

namespace {

const char* const MENU_SHOWN = "Show the list of all registered diskettes";
const char* const DISK_LIST_SHOWN = " ENTER Disk list";
const char* const CHANGED = " The catalogue was changed by another program ! ";
constexpr const char* CHECKER = TAMSOLIN_SOURCE_DIR "/tests/tools/check_catalogue.py";
constexpr size_t DISK_RECORD = 68;
constexpr size_t FILE_RECORD = 133;

std::string text_at(const std::string& bytes, size_t at, size_t size) {
    std::string field = bytes.substr(at, size);
    return field.substr(0, field.find('\0'));
}

bool in_use(const std::string& bytes, size_t at) {
    return bytes[at] == 0 && bytes[at + 1] == 0;
}

RunResult run_verb(const std::string& home, const std::string& arguments) {
    return run_command("cd " + shell_quote(home) + " && env TAMSOLIN_HOME=" + shell_quote(home) +
                           " '" TAMSOLIN_BINARY "' " + arguments,
                       home);
}

// The menu program of one terminal; each keeps its exit code in a file of its own.
PaneCommand menu_program(const std::string& home, const std::string& terminal) {
    return {"env TAMSOLIN_HOME=" + home + " TAMSOLIN_MOUSE=0 " TAMSOLIN_BINARY,
            home + terminal + "-exit-code.txt"};
}

// The disk IDs of the slots of QM_DISKS.DAT, "" for a free slot.
std::vector<std::string> disk_slots(const std::string& home) {
    std::string bytes = read_file(home + "QM_DISKS.DAT");
    std::vector<std::string> slots;
    for (size_t at = 0; at + DISK_RECORD <= bytes.size(); at += DISK_RECORD) {
        slots.push_back(in_use(bytes, at) ? text_at(bytes, at + 2, 5) : "");
    }
    return slots;
}

// The second terminal takes a disk out of the catalogue through Find disks on its comment,
// leaving its marker on the image.
void delete_in_second_terminal(const TmuxSession& tmux, const std::string& id,
                               const std::string& comment) {
    tmux.keys("M-o");
    // The menu opens on the item taken last, which the bottom line then describes.
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Find disks", "d"));
    ASSERT_TRUE(tmux.wait_for("Enter keyword")) << tmux.screen();
    tmux.type(comment);
    ASSERT_TRUE(tmux.wait_for(comment)) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, DISK_LIST_SHOWN, "F8"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Delete disk " + id + " from database ?", "y"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Delete disk's ID: " + id + " ?", "n"));
    ASSERT_NO_FATAL_FAILURE(wait_and_press(tmux, "Database is empty !", "Enter"));
    ASSERT_TRUE(tmux.wait_gone(DISK_LIST_SHOWN)) << tmux.screen();
}

// The verb registers a new disk, which takes the first free slot: the one just freed.
void register_into_slot(const std::string& home, const std::string& id, size_t slot) {
    RunResult registered =
        run_verb(home, "register --comment 'comment of " + id + "' " + id + " " + id + ".img");
    ASSERT_EQ(registered.exit_code, 0) << registered.err;
    std::vector<std::string> slots = disk_slots(home);
    ASSERT_GT(slots.size(), slot);
    ASSERT_EQ(slots[slot], id) << "the new disk lies in the freed slot";
}

TEST(TwoTerminals, F5AndF8OnRowsOfDisksDeletedMeanwhileLeaveTheDisksInTheirSlotsAlone) {
    ScratchHome scratch;
    const std::string& home = scratch.path;
    const std::map<std::string, std::string> comments = {
        {"A001", "first"}, {"A002", "second"}, {"A003", "third"}};
    for (const auto& [id, comment] : comments) {
        make_floppy(home + id + ".img", {"README.TXT", "SUB/NOTES.DOC"});
        RunResult registered =
            run_verb(home, "register --comment " + comment + " " + id + " " + id + ".img");
        ASSERT_EQ(registered.exit_code, 0) << registered.err;
    }
    for (const char* id : {"B001", "B002", "B003"}) {
        make_floppy(home + id + ".img", {"GAME.EXE", "DOCS/MANUAL.TXT", "DOCS/ORDER.FRM"});
    }

    TmuxSession first(menu_program(home, "first"));
    TmuxSession second(menu_program(home, "second"));
    ASSERT_TRUE(first.wait_for(MENU_SHOWN)) << first.screen();
    ASSERT_TRUE(second.wait_for(MENU_SHOWN)) << second.screen();
    first.keys("M-o");
    ASSERT_NO_FATAL_FAILURE(wait_and_press(first, MENU_SHOWN, "l"));
    ASSERT_TRUE(first.wait_for("third")) << first.screen();
    std::string on_first_row = first.screen_with_colours();
    first.keys("Down");
    ASSERT_TRUE(first.wait_changed(on_first_row)) << first.screen();

    // 1. A002 goes and B001 takes its slot while the first list still shows A002: its F5
    // reads the list again instead of editing, and the cursor row shows B001.
    ASSERT_NO_FATAL_FAILURE(delete_in_second_terminal(second, "A002", "second"));
    ASSERT_NO_FATAL_FAILURE(register_into_slot(home, "B001", 1));
    EXPECT_NE(first.line(5).find("second"), std::string::npos) << first.screen();
    first.keys("F5");
    ASSERT_TRUE(first.wait_for("comment of B001")) << first.screen();
    EXPECT_EQ(first.screen().find("Enter comment"), std::string::npos) << first.screen();
    EXPECT_NE(first.line(5).find("B001"), std::string::npos) << first.screen();

    // 2. The change lands while the first terminal edits A003's comment: nothing is written.
    on_first_row = first.screen_with_colours();
    first.keys("Down");
    ASSERT_TRUE(first.wait_changed(on_first_row)) << first.screen();
    ASSERT_NO_FATAL_FAILURE(wait_and_press(first, "third", "F5"));
    ASSERT_TRUE(first.wait_for("Enter comment")) << first.screen();
    ASSERT_NO_FATAL_FAILURE(delete_in_second_terminal(second, "A003", "third"));
    ASSERT_NO_FATAL_FAILURE(register_into_slot(home, "B002", 2));
    first.type("mine"); // typing replaces the text offered
    ASSERT_TRUE(first.wait_for("mine")) << first.screen();
    first.keys("Enter");
    ASSERT_NO_FATAL_FAILURE(wait_and_press(first, CHANGED, "Enter"));
    ASSERT_TRUE(first.wait_for("comment of B002")) << first.screen();
    EXPECT_NE(first.line(6).find("B002"), std::string::npos) << first.screen();

    // 3. The change lands while the first terminal asks whether to delete A001.
    first.keys("Home");
    ASSERT_NO_FATAL_FAILURE(wait_and_press(first, "first", "F8"));
    ASSERT_TRUE(first.wait_for("Delete disk A001 from database ?")) << first.screen();
    ASSERT_NO_FATAL_FAILURE(delete_in_second_terminal(second, "A001", "first"));
    ASSERT_NO_FATAL_FAILURE(register_into_slot(home, "B003", 0));
    first.keys("y");
    ASSERT_NO_FATAL_FAILURE(wait_and_press(first, CHANGED, "Enter"));
    ASSERT_TRUE(first.wait_for("comment of B003")) << first.screen();
    EXPECT_EQ(first.screen().find("Delete disk's ID"), std::string::npos) << first.screen();

    first.keys("Escape");
    ASSERT_TRUE(first.wait_gone(DISK_LIST_SHOWN)) << first.screen();
    ASSERT_NO_FATAL_FAILURE(quit(first));
    ASSERT_NO_FATAL_FAILURE(quit(second));

    // Read back from the files: the three new disks with their comments, every one of their
    // files in use, no file without its disk, and nothing left of the deleted disks.
    std::string disks = read_file(home + "QM_DISKS.DAT");
    std::map<std::string, std::string> disk_comments;
    for (size_t at = 0; at + DISK_RECORD <= disks.size(); at += DISK_RECORD) {
        if (in_use(disks, at)) {
            disk_comments[text_at(disks, at + 2, 5)] = text_at(disks, at + 13, 55);
        }
    }
    const std::map<std::string, std::string> expected = {
        {"B001", "comment of B001"}, {"B002", "comment of B002"}, {"B003", "comment of B003"}};
    EXPECT_EQ(disk_comments, expected);
    std::string files = read_file(home + "QM_FILES.DAT");
    std::map<std::string, int> files_of;
    for (size_t at = 0; at + FILE_RECORD <= files.size(); at += FILE_RECORD) {
        if (in_use(files, at)) {
            std::string disk = text_at(files, at + 21, 5);
            EXPECT_TRUE(disk_comments.count(disk)) << "a file without its disk, on " << disk;
            ++files_of[disk];
        }
    }
    const std::map<std::string, int> expected_files = {{"B001", 3}, {"B002", 3}, {"B003", 3}};
    EXPECT_EQ(files_of, expected_files);
    EXPECT_FALSE(std::filesystem::exists(home + "QM_JRNL.DAT"));
    // The independent reader: each B image registered once with exactly its files, no
    // record doubled or left uncommitted, no hash without its file, no journal.
    EXPECT_EQ(run_tool("python3 " + shell_quote(CHECKER) + " " + shell_quote(home) + " " +
                       shell_quote(home + "B001.img") + " " + shell_quote(home + "B002.img") + " " +
                       shell_quote(home + "B003.img")),
              "clean\n");
    // The next program opens the catalogue and lists the three disks.
    RunResult listed = run_verb(home, "disks --format csv");
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 4) << listed.out;
}

} // namespace
