/*
 * Drives the about box with scripted keys and checks what stands on the screen while it is open.
 * Keys and looks are queued in order before show_about is called, because that call returns only
 * once the box is closed. Each look runs when the queue reaches it and adds the text it finds to
 * `seen`, which the test examines afterwards.
 */
#include "about/about_box.h"
#include "platform/terminal/keyboard.h"
#include "support/headless_session.h"
#include "support/key_script.h"
#include "tui/screen.h"
#include "tui/screen_snapshot.h"

#include <string>
#include <vector>

namespace {

struct AboutBox : HeadlessSession {
    std::vector<std::string> seen;
    std::vector<std::string> corners; // the box's top-left cell at each look

    void SetUp() override {
        HeadlessSession::SetUp();
        // A patterned background makes the later comparison of screen bytes notice any cell the
        // box fails to put back.
        fill_screen_pattern();
    }
    // Rows 2 to 21, columns 4 to 75: the box.
    void look_box() {
        headless_push_action([this] {
            std::string box;
            for (int row = 2; row <= 21; ++row) {
                // A row adds 72 cells and a line end, 73 bytes in all, so the tests find a cell at
                // 73 * row + column, counted from the box's corner.
                box += row_text(row, 4, 72) + "\n";
            }
            seen.push_back(box);
            corners.push_back(row_picture(2, 4, 1));
        });
    }
    void look_message() {
        headless_push_action([this] { seen.push_back(row_text(11)); });
    }
};

TEST_F(AboutBox, OnlyEnterClosesItAndItShowsTheSameLinesEveryTime) {
    ScreenBytes before = screen_bytes();
    look_box();
    type_key(KEY_ESC);
    type_key(KEY_F10);
    type_key(KEY_UP);
    // This look comes after the three keys, so it matches the first one only if none of them
    // closed or changed the box.
    look_box();
    type_key(KEY_ENTER);
    show_about();
    EXPECT_EQ(screen_bytes(), before);
    look_box();
    type_key(KEY_ENTER);
    show_about();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], seen[0]) << "Esc, F10 and Up leave it open";
    EXPECT_EQ(seen[2], seen[0]) << "the second opening shows the same lines";
    EXPECT_EQ(corners[0], "╔") << "double frame";
    EXPECT_NE(seen[0].find("Tamsolin"), std::string::npos);
    EXPECT_EQ(seen[0].substr(73 * 1 + 25, 8), "Tamsolin") << "line 0 at column 25, row 1";
    EXPECT_EQ(seen[0].substr(73 * 18 + 31, 7), " Enter ");
}

// The box speaks of this program alone: what it does and how it is built, no other one.
TEST_F(AboutBox, TheLinesSpeakOfThisProgram) {
    look_box();
    type_key(KEY_ENTER);
    show_about();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].substr(73 * 15 + 5, 56),
              "Written in C++ for Linux, in the manner of the DOS days.")
        << "line 9 at column 5, row 15\n"
        << seen[0];
    EXPECT_EQ(seen[0].find("cataloguer"), std::string::npos) << seen[0];
}

TEST_F(AboutBox, TheHiddenSequenceShowsItsMessageAndAWrongCharacterStartsAgain) {
    struct Case {
        const char* typed;
        bool message;
    };
    // A wrong character drops what was matched so far: in "flopxpy" the x leaves only "py", while
    // in "floxfloppy" a whole word follows it. Capitals do not match.
    const Case cases[] = {
        {"floppy", true},     {"flopxpy", false},
        {"flofloppy", false}, // the wrong f is not a first f
        {"floxfloppy", true}, {"FLOPPY", false},
    };
    for (const Case& c : cases) {
        // The cases share one fixture, so the looks of the case before must go.
        seen.clear();
        type_text(c.typed);
        if (c.message) {
            look_message();
            type_key(KEY_ENTER); // closes the message, and with it the box
        } else {
            type_key(KEY_ENTER);
        }
        show_about();
        // An empty queue shows that the box took every key, and that one Enter was enough even
        // with the message open.
        EXPECT_EQ(headless_keys_left(), 0) << c.typed;
        ASSERT_EQ(seen.size(), c.message ? 1u : 0u) << c.typed;
        if (c.message) {
            EXPECT_NE(seen[0].find("thank you"), std::string::npos) << seen[0];
        }
    }
}

} // namespace
