#include "browse/browse_session.h"

#include "catalog/data_paths.h"
#include "platform/host/system.h"
#include "platform/terminal/keyboard.h"
#include "settings/drives.h"
#include "settings/settings.h"
#include "support/key_script.h"
#include "tui/pickers.h"
#include "tui/quit_request.h"
#include "tui/screen.h"
#include "tui/screen_snapshot.h"
#include "tui/window.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The drive letters stand four columns apart.
constexpr int DRIVE_STEP = 4;

struct PickerTest : BrowseSession {
    // Characters and attributes of the 80 by 25 cells as they were before a picker ran, in the
    // order in which screen() collects them.
    std::vector<uint8_t> before;

    void SetUp() override {
        BrowseSession::SetUp();
        for (int row = 0; row < 25; ++row) {
            for (int column = 0; column < 80; ++column) {
                // The letter depends on row + column, so neighbouring cells differ and cells put
                // back one place off are noticed.
                put_cell(column, row, static_cast<uint8_t>('a' + (row + column) % 26), 0x07);
            }
        }
        // The snapshot is taken after the pattern is drawn. The window set next belongs to no
        // picker, so one that leaves its own window behind is caught.
        before = screen();
        set_window(3, 4, 40, 20);
    }

    static std::vector<uint8_t> screen() {
        std::vector<uint8_t> cells;
        for (int row = 0; row < 25; ++row) {
            for (int column = 0; column < 80; ++column) {
                cells.push_back(cell_char(column, row));
                cells.push_back(cell_attr(column, row));
            }
        }
        return cells;
    }

    void expect_untouched(const std::string& why) const {
        EXPECT_TRUE(screen() == before) << why;
        const WindowRect& window = current_window();
        EXPECT_EQ(window.left, 3);
        EXPECT_EQ(window.bottom, 20);
    }

    static void use_drives(std::vector<int16_t> drives) {
        Equipment found = equipment;
        found.removable_drive_count = static_cast<int16_t>(drives.size());
        for (size_t i = 0; i < drives.size(); ++i) {
            found.removable_drives[i] = drives[i];
        }
        set_equipment(found);
    }
};

TEST_F(PickerTest, DriveBoxWidthAndPlace) {
    struct Case {
        std::vector<int16_t> drives;
        int left;
        int right;
    };
    const Case cases[] = {{{1, 2}, 32, 49}, {{1, 2, 3, 4, 5}, 28, 53}, {{1}, 32, 49}};
    for (const Case& c : cases) {
        use_drives(c.drives);
        then([&] {
            EXPECT_EQ(cell_char(c.left, 10), 0xC9);
            EXPECT_EQ(cell_char(c.right, 13), 0xBC);
            std::vector<std::pair<int, std::string>> letters;
            for (size_t i = 0; i < c.drives.size(); ++i) {
                letters.push_back({c.left + 5 + DRIVE_STEP * static_cast<int>(i),
                                   std::string(" ") + static_cast<char>('A' + i) + " "});
            }
            expect_screen(
                {{11, boxed_row(before, 11, c.left, c.right, {{c.left + 2, "Select drive: "}})},
                 {12, boxed_row(before, 12, c.left, c.right, letters)}});
            EXPECT_EQ(cell_attr(c.left + 6, 12), 0x0F);
        });
        key(KEY_ESC);
        int16_t chosen = 99;
        EXPECT_EQ(choose_drive(1, chosen), 0);
        EXPECT_EQ(chosen, 99);
        expect_untouched("drive box");
    }
}

TEST_F(PickerTest, DriveChosenByArrowsOrLetter) {
    use_drives({1, 2, 4});
    struct Case {
        std::vector<Key> keys;
        int16_t start;
        int16_t result;
        int16_t index;
    };
    // The index is the place in the list and not the drive number: drives 1, 2 and 4 are A, B and
    // D, so D gives 2. A listed letter chooses at once, in either case, without Enter.
    const Case cases[] = {
        {{char_key('b')}, 1, 1, 1},
        {{char_key('D')}, 1, 1, 2},
        {{char_key('c'), KEY_ENTER}, 1, 1, 0}, // C: is not in the list
        {{KEY_LEFT, KEY_ENTER}, 1, 1, 0},      // no wrap on the left
        {{KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_ENTER}, 1, 1, 2},
        {{KEY_ENTER}, 4, 1, 2}, // starts on the start drive
        {{KEY_ENTER}, 7, 1, 0}, // a drive not listed starts at the first
    };
    for (const Case& c : cases) {
        for (Key code : c.keys) {
            key(code);
        }
        int16_t chosen = -1;
        EXPECT_EQ(choose_drive(c.start, chosen), c.result);
        EXPECT_EQ(chosen, c.index);
        expect_untouched("drive keys");
    }
    // A key not consumed in one case would be read by the next, so the cases are right only if
    // they use up their scripts.
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(PickerTest, ChoiceListMovesWrapsOnlyWithoutTheMouse) {
    const char* const items[] = {" First ", " Second item ", nullptr};
    struct Case {
        bool mouse;
        std::vector<Key> keys;
        int16_t initial;
        int16_t result;
    };
    const Case cases[] = {
        {false, {KEY_DOWN, KEY_DOWN, KEY_ENTER}, 1, 1},
        {true, {KEY_DOWN, KEY_DOWN, KEY_ENTER}, 1, 2},
        {false, {KEY_UP, KEY_ENTER}, 1, 2},
        {true, {KEY_UP, KEY_ENTER}, 1, 1},
        {false, {KEY_END, KEY_ENTER}, 1, 2},
        {false, {KEY_PGUP, KEY_ENTER}, 2, 1},
        {false, {KEY_ENTER}, 2, 2},
        {false, {char_key('x'), KEY_ESC}, 2, 0},
    };
    for (const Case& c : cases) {
        change_setting(&Settings::mouse_active, c.mouse);
        then([this] {
            const std::string line(14, '\xC4');
            expect_screen(
                {{10, laid_over(snapshot_row(before, 10), {{20, "\xDA" + line + "\xBF"}})},
                 {12, laid_over(snapshot_row(before, 12), {{20, "\xB3 Second item  \xB3"}})}});
            EXPECT_EQ(row_picture(10, 20, 16), "┌──────────────┐");
        });
        for (Key code : c.keys) {
            key(code);
        }
        EXPECT_EQ(choose_from_list(20, 10, c.initial, items), c.result);
        expect_untouched("choice list");
    }
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(PickerTest, ChoiceListWithoutMemory) {
    const char* const items[] = {" One ", nullptr};
    // Ten bytes are too few for the box, so the picker has to return -1, which differs from the 0
    // of Esc, with the screen unchanged. The budget goes back to -1 right after the call.
    set_memory_budget(10);
    EXPECT_EQ(choose_from_list(20, 10, 1, items), -1);
    set_memory_budget(-1);
    expect_untouched("no memory");
}

} // namespace
