#include "catalog/catalogue_lock.h"
#include "platform/host/system.h"
#include "platform/terminal/keyboard.h"
#include "progmenu/program_file.h"
#include "progmenu/program_menu.h"
#include "support/headless_session.h"
#include "support/key_script.h"
#include "support/record_builders.h"
#include "tui/screen.h"

#include <string>
#include <vector>

namespace {

std::string record(uint16_t deleted, const std::string& description, const std::string& command) {
    return program_bytes(
        {.description = description.c_str(), .command = command.c_str(), .deleted = deleted});
}

struct ProgramMenu : HeadlessSession {
    std::vector<std::string> seen; // the dialog rows whenever a snapshot was taken

    void SetUp() override {
        HeadlessSession::SetUp();
        reset_program_menu_state();
    }
    void programs(int count) {
        std::string bytes;
        for (int i = 0; i < count; ++i) {
            bytes += record(0, "Program " + std::to_string(i), "prog" + std::to_string(i));
        }
        write_home_file("QM_PROGS.DAT", bytes);
    }
    // Records rows 10 to 13 (where dialogs show their text) when the program next waits.
    void look() {
        headless_push_action(
            [this] { seen.push_back(row_text(10) + "\n" + row_text(11) + "\n" + row_text(12)); });
    }
    // Records a window row, columns 20 to 53.
    void look_row(int row) {
        headless_push_action([this, row] { seen.push_back(row_picture(row, 20, 34)); });
    }
    bool saw(const std::string& text) const {
        for (const std::string& s : seen) {
            if (s.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(ProgramMenu, TheWindowFitsTheListAndShowsTheKeysOfItsMode) {
    programs(2);
    look_row(2);
    look_row(3);
    look_row(5);
    headless_push_action([this] { seen.push_back(row_text(24)); });
    uint8_t highlight = 0;
    headless_push_action([&highlight] { highlight = cell_attr(21, 3); });
    push_keys({KEY_ESC});
    modify_program_menu();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], "╒════════════════════════════════╕");
    EXPECT_EQ(seen[1], "│Program 0" + std::string(23, ' ') + "│");
    EXPECT_EQ(seen[2], "╘════════════════════════════════╛");
    EXPECT_EQ(seen[3].substr(24, 35), "F7-Add   F8-Del  <Enter>-Edit      ");
    EXPECT_EQ(highlight, ui_attr(UiAttr::DISK_LIST_CURSOR)) << "the first entry is highlighted";
    expect_screen({{3, ""}}, "the window is gone");
}

TEST_F(ProgramMenu, AnEmptyListIsReportedInRunModeAndOneBlankLineInEditMode) {
    look();
    push_keys({KEY_ENTER});
    execute_program();
    EXPECT_TRUE(saw(" The list of programs is empty !"));
    seen.clear();
    // With a single line the bottom frame is on row 4. This is read before the keys, and row 3
    // after them, to show that Enter, Up and Down changed nothing.
    look_row(4);
    push_keys({KEY_ENTER, KEY_UP, KEY_DOWN});
    look_row(3);
    push_keys({KEY_ESC});
    modify_program_menu();
    ASSERT_EQ(seen.size(), 2u);
    // The corner sign takes three bytes in UTF-8, so substr(0, 3) is one character.
    EXPECT_EQ(seen[0].substr(0, 3), "╘") << "frame, one line, frame";
    EXPECT_EQ(seen[1], "│" + std::string(32, ' ') + "│") << "Enter edited nothing";
}

TEST_F(ProgramMenu, AddingStoresTheEntrySelectsTheFirstAndStopsAtNineteen) {
    programs(2);
    push_keys({KEY_DOWN, KEY_F7});
    type_text("Viewer\r");
    type_text("less notes.txt\r");
    look_row(5);
    push_keys({KEY_ESC});
    modify_program_menu();
    EXPECT_EQ(read_home_file("QM_PROGS.DAT").substr(2 * PROGRAM_RECORD_SIZE),
              record(0, "Viewer", "less notes.txt"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "│Viewer" + std::string(26, ' ') + "│") << "three lines now";
    EXPECT_EQ(selected_program(), 0);

    programs(PROGRAM_MENU_CAPACITY);
    seen.clear();
    push_keys({KEY_F7});
    look();
    type_key(KEY_ENTER); // the message throws away keys typed in advance
    type_key(KEY_ESC);
    modify_program_menu();
    EXPECT_TRUE(saw("Too many programs !"));
    EXPECT_EQ(read_home_file("QM_PROGS.DAT").size(), 19u * PROGRAM_RECORD_SIZE);
}

TEST_F(ProgramMenu, AnAdditionWithoutCommandOrAbandonedWithEscStoresNothing) {
    programs(1);
    push_keys({KEY_F7});
    // A description alone is not enough: the empty answer to the command question drops the entry.
    // The second attempt is left with Esc at its first question.
    type_text("No command\r");
    type_text("\r");
    push_keys({KEY_F7});
    type_text("\x1b");
    push_keys({KEY_ESC});
    modify_program_menu();
    EXPECT_EQ(read_home_file("QM_PROGS.DAT").size(), 1u * PROGRAM_RECORD_SIZE);
}

TEST_F(ProgramMenu, EditingRewritesTheEntryAndEscKeepsItsText) {
    write_home_file("QM_PROGS.DAT",
                    record(0, "A", "a") + record(1, "Gone", "old") + record(0, "Lister", "ls -l"));
    push_keys({KEY_PGDN, KEY_ENTER});
    type_text("\x1b");     // the description stays
    type_text("ls -la\r"); // the command is replaced (typing replaces the offer)
    push_keys({KEY_ESC});
    modify_program_menu();
    EXPECT_EQ(read_home_file("QM_PROGS.DAT").substr(232), record(0, "Lister", "ls -la"));
    EXPECT_EQ(selected_program(), 1);
}

TEST_F(ProgramMenu, DeletingAsksMovesTheSelectionIntoTheListAndReopeningKeepsIt) {
    programs(3);
    push_keys({KEY_PGDN, KEY_F8});
    look();
    push_keys({char_key('n'), KEY_F8, char_key('y'), KEY_ESC});
    modify_program_menu();
    EXPECT_TRUE(saw("Delete Program 2 ?"));
    EXPECT_EQ(read_home_file("QM_PROGS.DAT")[2 * PROGRAM_RECORD_SIZE], 1);
    EXPECT_EQ(selected_program(), 1) << "the new last item";

    seen.clear();
    push_keys({KEY_ENTER}); // Enter runs the entry still selected
    look();
    type_key(KEY_ENTER);
    execute_program();
    EXPECT_TRUE(saw("Cannot find prog1"));
}

TEST_F(ProgramMenu, WithoutMemoryTheWindowDoesNotOpen) {
    programs(1);
    set_memory_budget(0);
    look();
    // One Enter for the message is enough; as no window opens, no Esc is queued to close one.
    push_keys({KEY_ENTER});
    execute_program();
    set_memory_budget(-1);
    EXPECT_TRUE(saw("Not enough memory for this option !"));
}

// The entry under the selection changed by another program while its edit or its question was
// open: nothing is written, the user is told, and the list is read again with the selection on
// the same entry where it still stands.
TEST_F(ProgramMenu, AnEditOrDeletionOfAnEntryChangedMeanwhileWritesNothing) {
    const std::string before = record(0, "A", "a") + record(0, "B", "b") + record(0, "C", "c");
    struct Case {
        const char* what;
        std::string changed; // QM_PROGS.DAT as the other program leaves it
        int16_t selected_after;
    };
    const Case cases[] = {
        {"deleted", record(0, "A", "a") + record(1, "B", "b") + record(0, "C", "c"), 1},
        {"slot given to another entry",
         record(0, "A", "a") + record(0, "Other", "other") + record(0, "C", "c"), 1},
        {"moved to another slot",
         record(1, "A", "a") + record(1, "B", "b") + record(0, "C", "c") + record(0, "B", "b"), 1},
    };
    for (const Case& c : cases) {
        for (Key action : {KEY_ENTER, KEY_F8}) {
            write_home_file("QM_PROGS.DAT", before);
            reset_program_menu_state();
            seen.clear();
            push_keys({KEY_DOWN, action});
            headless_push_action([this, &c] { write_home_file("QM_PROGS.DAT", c.changed); });
            if (action == KEY_ENTER) {
                type_text("mine\r");
                type_text("\r");
            } else {
                push_keys({char_key('y')});
            }
            look();
            type_key(KEY_ENTER);
            type_key(KEY_ESC);
            modify_program_menu();
            std::string what = std::string(c.what) + (action == KEY_F8 ? ", F8" : ", Enter");
            EXPECT_TRUE(saw("The catalogue was changed by another program !")) << what;
            EXPECT_EQ(read_home_file("QM_PROGS.DAT"), c.changed) << what;
            EXPECT_EQ(selected_program(), c.selected_after) << what;
        }
    }
}

TEST_F(ProgramMenu, AListChangedByAnotherProgramIsReadAgainBeforeAKeyActs) {
    write_home_file("QM_PROGS.DAT", record(0, "A", "a") + record(0, "B", "b"));
    push_keys({KEY_DOWN});
    // Another program deletes B under the lock: F8 asks nothing about the entry now selected.
    headless_push_action([this] {
        CatalogueChangeLock change;
        write_home_file("QM_PROGS.DAT", record(0, "A", "a") + record(1, "B", "b"));
    });
    push_keys({KEY_F8});
    look();
    push_keys({KEY_ESC});
    modify_program_menu();
    EXPECT_FALSE(saw("Delete A ?"));
    EXPECT_EQ(read_home_file("QM_PROGS.DAT"), record(0, "A", "a") + record(1, "B", "b"));
    EXPECT_EQ(selected_program(), 0);
}

// Another program registers a disk: the change count moves, the program list does not, and
// the key goes on to its entry, or to the empty list.
TEST_F(ProgramMenu, AChangeElsewhereInTheCatalogueLeavesTheKeyToAct) {
    auto register_a_disk = [this] {
        headless_push_action([this] {
            CatalogueChangeLock change;
            write_home_file("QM_DISKS.DAT",
                            read_home_file("QM_DISKS.DAT") + disk_bytes({.id = "D1"}));
        });
    };
    register_a_disk();
    push_keys({KEY_F7});
    type_text("Viewer\r");
    type_text("less notes.txt\r");
    push_keys({KEY_ESC});
    modify_program_menu();
    EXPECT_EQ(read_home_file("QM_PROGS.DAT"), record(0, "Viewer", "less notes.txt"));

    programs(2);
    push_keys({KEY_DOWN});
    register_a_disk();
    push_keys({KEY_F8});
    look();
    push_keys({char_key('n'), KEY_ESC});
    modify_program_menu();
    EXPECT_TRUE(saw("Delete Program 1 ?"));
    EXPECT_EQ(selected_program(), 1);
}

} // namespace
