#include "platform/base/ascii_text.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/video.h"
#include "settings/drives.h"
#include "settings/settings.h"
#include "support/headless_session.h"
#include "support/key_script.h"
#include "tui/dialogs.h"
#include "tui/line_editor.h"
#include "tui/screen.h"
#include "tui/screen_snapshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Colour attributes of the editor, as the session sets them up.
constexpr uint8_t OFFERED = 0x17;
// Used for the frame and also for the positions of the field that hold no text yet.
constexpr uint8_t BOX = 0x47;
// The offer changes to this colour once a key has edited it or moved within it; the prompt has it
// from the start.
constexpr uint8_t EDITED = 0x1E;
// A character, not a colour: it fills the empty positions of the field, and row_picture shows it
// as ▒.
constexpr uint8_t FIELD = 0xB1;

// Deletes at the insertion point as Del does, but arrives as a plain character, so it must not be
// taken as typed text.
constexpr Key CTRL_G = char_key('\x07');

struct LineEditorTest : HeadlessSession {
    // The screen as it was before any box opened, two bytes per cell with the character first, in
    // rows of 80 cells. Cell (column, row) therefore starts at (row * 80 + column) * 2.
    ScreenBytes before;
    // Holds the offer on entry and the result on return, since edit_line works on the caller's
    // buffer.
    char buffer[80];

    // The pattern and the hints must be drawn before the image is taken, or expect_closed would
    // report them as changes. The window is deliberately small and away from the defaults, so an
    // editor that fails to restore it is noticed.
    void SetUp() override {
        HeadlessSession::SetUp();
        fill_screen_pattern();
        show_main_hints();
        before = screen_bytes();
        set_window(1, 2, 30, 9);
    }

    // Edits the offer with the keys; the buffer keeps a pattern behind the offer so that a
    // write past the result shows.
    int16_t edit(const char* offer, int16_t max_len, int16_t any_char,
                 const std::vector<Key>& keys) {
        // The fill has to come before the copy: for "ABC" the buffer then holds the text, its
        // terminator and 76 '#' bytes.
        std::memset(buffer, '#', sizeof buffer);
        std::strcpy(buffer, offer);
        push_keys(keys);
        return edit_line(buffer, max_len, "Prompt", any_char);
    }

    // Checks that an edit left no trace: screen, window and cursor are as expected and the script
    // is used up. A key left in the queue would otherwise be read by the next case and make that
    // one fail instead.
    void expect_closed(const std::string& what) {
        // Rows 99 to 99 lie off the screen, so no row is exempt and the message lists every
        // difference.
        EXPECT_TRUE(screen_bytes() == before)
            << what << ": " << changes_outside_rows(before, screen_bytes(), 99, 99);
        EXPECT_EQ(current_window().left, 1) << what;
        EXPECT_EQ(current_window().bottom, 9) << what;
        int column = 0;
        int row = 0;
        // Rows count from 0, so row 25 is the one just below the 25 visible rows.
        video_get_cursor(column, row);
        EXPECT_EQ(row, 25) << what << ": the cursor is not hidden";
        EXPECT_EQ(headless_keys_left(), 0) << what;
    }
};

// Covers the first-key rule: a character typed before any editing key replaces the whole offer,
// while a key that edits or moves within the text ends the rule, and later characters are
// inserted. Up, Down, PgUp, PgDn, Ins and F3 leave it in force.
TEST_F(LineEditorTest, KeyRules) {
    // An answer of 1 means the edit ended with Enter, 0 that it ended with Esc; result is the text
    // expected in the buffer afterwards.
    struct Case {
        const char* name;
        const char* offer;
        int16_t max_len;
        int16_t any_char;
        std::vector<Key> keys;
        int16_t answer;
        const char* result;
    };
    // The insertion point starts behind the offer, so Left then x turns "ABC" into "ABxC". With
    // "ABCD" in a field of 4, x alone is accepted because the offer is cleared first, but after
    // End it would have to be inserted into a full field and is dropped.
    const Case cases[] = {
        {"the first key replaces the offer", "ABCD", 4, 0, {char_key('x'), KEY_ENTER}, 1, "x"},
        {"Enter keeps the offer", "ABCD", 4, 0, {KEY_ENTER}, 1, "ABCD"},
        {"Backspace then x", "ABCD", 4, 0, {KEY_BACKSPACE, char_key('x'), KEY_ENTER}, 1, "ABCx"},
        {"End on a full field ignores x",
         "ABCD",
         4,
         0,
         {KEY_END, char_key('x'), KEY_ENTER},
         1,
         "ABCD"},
        {"Up keeps the first-key rule", "ABCD", 4, 0, {KEY_UP, char_key('x'), KEY_ENTER}, 1, "x"},
        {"other extended keys keep it too",
         "ABCD",
         4,
         0,
         {KEY_DOWN, KEY_PGUP, KEY_PGDN, KEY_INS, KEY_F3, char_key('x'), KEY_ENTER},
         1,
         "x"},
        {"Home then Del", "ABCD", 4, 0, {KEY_HOME, KEY_DEL, KEY_ENTER}, 1, "BCD"},
        {"Home then Ctrl+G", "ABCD", 4, 0, {KEY_HOME, CTRL_G, KEY_ENTER}, 1, "BCD"},
        {"Ctrl+G clears the first-key rule",
         "ABC",
         4,
         0,
         {CTRL_G, char_key('x'), KEY_ENTER},
         1,
         "ABCx"},
        {"Del at the end removes nothing", "ABC", 4, 0, {KEY_DEL, KEY_ENTER}, 1, "ABC"},
        {"Backspace at the start removes nothing",
         "ABC",
         4,
         0,
         {KEY_HOME, KEY_BACKSPACE, KEY_ENTER},
         1,
         "ABC"},
        {"Home then x inserts in front",
         "ABC",
         4,
         0,
         {KEY_HOME, char_key('x'), KEY_ENTER},
         1,
         "xABC"},
        {"Left then x", "ABC", 4, 0, {KEY_LEFT, char_key('x'), KEY_ENTER}, 1, "ABxC"},
        {"Left then Del", "ABC", 4, 0, {KEY_LEFT, KEY_DEL, KEY_ENTER}, 1, "AB"},
        {"Left at the start stays",
         "ABC",
         4,
         0,
         {KEY_HOME, KEY_LEFT, char_key('x'), KEY_ENTER},
         1,
         "xABC"},
        {"Home, Right, x", "ABC", 4, 0, {KEY_HOME, KEY_RIGHT, char_key('x'), KEY_ENTER}, 1, "AxBC"},
        {"Right at the end stays", "ABC", 4, 0, {KEY_RIGHT, char_key('x'), KEY_ENTER}, 1, "ABCx"},
        {"Home, End, Backspace",
         "ABC",
         6,
         0,
         {KEY_HOME, KEY_END, KEY_BACKSPACE, KEY_ENTER},
         1,
         "AB"},
        {"Backspace in the middle",
         "ABCD",
         4,
         0,
         {KEY_LEFT, KEY_LEFT, KEY_BACKSPACE, KEY_ENTER},
         1,
         "ACD"},
        {"the field stops at max_len",
         "",
         4,
         0,
         {char_key('a'), char_key('b'), char_key('c'), char_key('d'), char_key('e'), KEY_ENTER},
         1,
         "abcd"},
        {"a full field ignores insertion in the middle",
         "AB",
         4,
         0,
         {KEY_END, char_key('c'), char_key('d'), KEY_LEFT, char_key('e'), KEY_ENTER},
         1,
         "ABcd"},
        {"an empty offer", "", 12, 1, {KEY_ENTER}, 1, ""},
        {"an offer longer than the field is cut", "ABCDEFG", 4, 0, {KEY_ENTER}, 1, "ABCD"},
        {"Esc right away", "ABCD", 4, 0, {KEY_ESC}, 0, "ABCD"},
        {"Esc after editing",
         "ABCD",
         4,
         0,
         {KEY_BACKSPACE, char_key('x'), KEY_HOME, KEY_DEL, KEY_ESC},
         0,
         "ABCD"},
    };
    for (const Case& c : cases) {
        char expected_buffer[80];
        std::memset(expected_buffer, '#', sizeof expected_buffer);
        std::strcpy(expected_buffer, c.answer ? c.result : c.offer);
        EXPECT_EQ(edit(c.offer, c.max_len, c.any_char, c.keys), c.answer) << c.name;
        EXPECT_STREQ(buffer, c.result) << c.name;
        // Esc must leave all 80 bytes alone, not just the text up to the terminator, so the
        // comparison includes the '#' fill.
        if (c.answer == 0) {
            EXPECT_EQ(std::memcmp(buffer, expected_buffer, sizeof buffer), 0)
                << c.name << ": Esc touched the buffer";
        }
        expect_closed(c.name);
    }
}

// With any_char 0 only ASCII letters and digits are accepted; with 1 every listed byte from the
// blank upwards is, including 0x89 and 0xFF. The control bytes 1, 9 and 31 are refused in both
// modes.
TEST_F(LineEditorTest, AnyCharRule) {
    struct Case {
        uint8_t typed;
        bool letter_or_digit;
        bool printable;
    };
    const Case cases[] = {
        {'A', true, true},  {'Z', true, true},  {'a', true, true},   {'z', true, true},
        {'0', true, true},  {'9', true, true},  {' ', false, true},  {'.', false, true},
        {'*', false, true}, {'~', false, true}, {0x89, false, true}, {0xFF, false, true},
        {1, false, false},  {9, false, false},  {31, false, false},
    };
    for (const Case& c : cases) {
        for (int16_t any_char : {0, 1}) {
            bool taken = any_char ? c.printable : c.letter_or_digit;
            std::string what =
                "byte " + std::to_string(c.typed) + ", any_char " + std::to_string(any_char);
            // An ignored character leaves the first-key rule in force, so x still replaces.
            EXPECT_EQ(edit("OLD", 8, any_char, {Key{c.typed, 0}, KEY_ENTER}), 1) << what;
            EXPECT_EQ(std::string(buffer),
                      taken ? std::string(1, static_cast<char>(c.typed)) : std::string("OLD"))
                << what;
            // The second run tells an ignored character from one that silently ended the first-key
            // rule. For '.' with any_char 0 the result must be "x"; had the rule ended, it would
            // be "OLDx". With any_char 1 the dot replaces the offer and x follows it, giving ".x".
            EXPECT_EQ(edit("OLD", 8, any_char, {Key{c.typed, 0}, char_key('x'), KEY_ENTER}), 1)
                << what;
            EXPECT_EQ(std::string(buffer),
                      taken ? std::string(1, static_cast<char>(c.typed)) + "x" : "x")
                << what;
            expect_closed(what);
        }
    }
}

// The stored byte depends on the screen code page: 0x86 under Mazovia and 0xA5 under Latin 2 both
// end up as 0x89, while under DHN or no code page 0x86 stays as typed. The edits need any_char 1,
// because bytes above 0x7F are not accepted as letters otherwise.
TEST_F(LineEditorTest, TypedCharactersAreStoredInTheInternalCodePage) {
    struct Case {
        int16_t code_page;
        uint8_t typed;
        uint8_t stored;
    };
    const Case cases[] = {
        {CODE_PAGE_MAZOVIA, 0x86, 0x89}, // a-ogonek
        {CODE_PAGE_MAZOVIA, 0x9C, 0x83}, // L-stroke
        {CODE_PAGE_LATIN2, 0xA5, 0x89},  {CODE_PAGE_LATIN2, 0x88, 0x8C},
        {CODE_PAGE_DHN, 0x86, 0x86},     {CODE_PAGE_NONE, 0x86, 0x86},
    };
    for (const Case& c : cases) {
        change_setting(&Settings::screen_code_page, c.code_page);
        std::string what = "code page " + std::to_string(c.code_page);
        // Each character is converted once, as it is typed: the first and the inserted one.
        EXPECT_EQ(edit("", 12, 1, {Key{c.typed, 0}, char_key('a'), Key{c.typed, 0}, KEY_ENTER}), 1)
            << what;
        // The closing 0 is needed because EXPECT_STREQ reads up to a terminator.
        const char stored[] = {static_cast<char>(c.stored), 'a', static_cast<char>(c.stored), 0};
        EXPECT_STREQ(buffer, stored) << what;
        change_setting(&Settings::screen_code_page, CODE_PAGE_NONE);
        expect_closed(what);
    }
}

TEST_F(LineEditorTest, BoxFieldAndCursor) {
    struct Case {
        int16_t max_len;
        const char* prompt;
        int left;
        int right;
        int prompt_column;
    };
    const Case cases[] = {
        {64, " File name ", 6, 74, 35},       // w = 68: 40 - 34 to 40 + 34, prompt at 34 - 5
        {4, " Disk identifier ", 30, 50, 32}, // w = 21: 40 - 10 to 40 + 10
        {12, "", 32, 48, 40},
    };
    for (const Case& c : cases) {
        std::string what = "max_len " + std::to_string(c.max_len);
        int prompt_length = static_cast<int>(std::strlen(c.prompt));
        int field = c.left + 2;
        const std::string offer = "ABC";
        const int n = static_cast<int>(offer.size());
        headless_push_action([&] {
            EXPECT_EQ(cell_char(c.left, 14), 0xC8) << what;
            EXPECT_EQ(cell_char(c.right, 14), 0xBC) << what;
            EXPECT_EQ(cell_attr(c.right, 13), BOX) << what;
            EXPECT_EQ(changes_outside_rows(before, screen_bytes(), 12, 14), "") << what;
            const std::string top = "\xC9" + std::string(c.right - c.left - 1, '\xCD') + "\xBB";
            const std::string field_cells =
                offer + std::string(c.max_len - n, static_cast<char>(FIELD));
            expect_screen({{12, laid_over(snapshot_row(before, 12),
                                          {{c.left, top}, {c.prompt_column, c.prompt}})},
                           {13, boxed_row(before, 13, c.left, c.right, {{field, field_cells}})}},
                          what);
            EXPECT_EQ(attrs_of(12, c.prompt_column, prompt_length),
                      std::vector<uint8_t>(prompt_length, EDITED))
                << what;
            EXPECT_EQ(attrs_of(13, field, n), std::vector<uint8_t>(n, OFFERED)) << what;
            EXPECT_EQ(attrs_of(13, field + n, c.max_len - n),
                      std::vector<uint8_t>(c.max_len - n, BOX))
                << what;
            int column = 0;
            int row = 0;
            video_get_cursor(column, row);
            EXPECT_EQ(column, field + n) << what;
            EXPECT_EQ(row, 13) << what;
        });
        headless_push_char('x');
        headless_push_action([&] {
            // The first key cleared the field and drew the text in the edited colour.
            expect_screen({{13, boxed_row(before, 13, c.left, c.right,
                                          {{field, "x" + std::string(c.max_len - 1,
                                                                     static_cast<char>(FIELD))}})}},
                          what);
            EXPECT_EQ(attrs_of(13, field, 2), (std::vector<uint8_t>{EDITED, BOX})) << what;
            int column = 0;
            int row = 0;
            video_get_cursor(column, row);
            EXPECT_EQ(column, field + 1) << what;
        });
        push_keys({char_key('y'), KEY_LEFT});
        headless_push_action([&] {
            EXPECT_EQ(row_picture(13, field, 3), "xy▒") << what;
            EXPECT_EQ(attrs_of(13, field, 3), (std::vector<uint8_t>{EDITED, EDITED, BOX})) << what;
            int column = 0;
            int row = 0;
            video_get_cursor(column, row);
            EXPECT_EQ(column, field + 1) << what << ": the cursor follows the insertion point";
        });
        push_keys({KEY_BACKSPACE});
        headless_push_action([&] {
            // The cell freed by the deletion shows an empty position again.
            EXPECT_EQ(row_picture(13, field, 2), "y▒") << what;
        });
        push_keys({KEY_ENTER});
        std::strcpy(buffer, offer.c_str());
        EXPECT_EQ(edit_line(buffer, c.max_len, c.prompt, 0), 1) << what;
        EXPECT_STREQ(buffer, "y") << what;
        expect_closed(what);
    }
}

TEST_F(LineEditorTest, AFullFieldLeavesTheCellAfterItAlone) {
    // "Prompt" and a field of 4: the box from 35 to 45, the field from 37; column 41 lies
    // inside the box, past the field.
    headless_push_action([] { EXPECT_EQ(cell_char(41, 13), ' '); });
    push_keys({KEY_END, char_key('x')});
    headless_push_action([this] {
        HeadlessSession::expect_screen({{13, boxed_row(before, 13, 35, 45, {{37, "ABCD"}})}});
        EXPECT_EQ(attrs_of(13, 37, 5), (std::vector<uint8_t>{EDITED, EDITED, EDITED, EDITED, BOX}));
    });
    push_keys({KEY_BACKSPACE});
    headless_push_action([] { EXPECT_EQ(HeadlessSession::row_picture(13, 37, 5), "ABC▒ "); });
    push_keys({KEY_ENTER});
    std::strcpy(buffer, "ABCD");
    EXPECT_EQ(edit_line(buffer, 4, "Prompt", 0), 1);
    EXPECT_STREQ(buffer, "ABC");
    expect_closed("full field");
}

// Both lengths are too large for an 80-column screen. The cut prompt gives a width of 75 + 4 = 79,
// so the edges fall at 40 - 39 = 1 and 40 + 39 = 79, the last column.
TEST_F(LineEditorTest, UnforeseenLengthsStayOnTheScreen) {
    // A prompt of 100 characters is cut to 75: the box then runs from column 1 to 79.
    std::string prompt(100, 'p');
    headless_push_action([&] {
        EXPECT_EQ(cell_char(1, 12), 0xC9);
        EXPECT_EQ(cell_char(79, 12), 0xBB);
        EXPECT_EQ(changes_outside_rows(before, screen_bytes(), 12, 14), "");
    });
    push_keys({char_key('a'), KEY_ENTER});
    std::strcpy(buffer, "");
    // The limit of 200 exceeds the 80 bytes of the buffer, so the script types just one character.
    EXPECT_EQ(edit_line(buffer, 200, prompt.c_str(), 1), 1);
    EXPECT_STREQ(buffer, "a");
    expect_closed("long prompt");
}

// Only the blank itself is trimmed: a leading tab stays, blanks between words stay, and a byte
// above 0x7F is kept as text. A text made of blanks alone becomes empty.
TEST(TrimSpaces, RemovesLeadingAndTrailingBlanks) {
    struct Case {
        const char* text;
        const char* trimmed;
    };
    const Case cases[] = {
        {"  ab  ", "ab"}, {"ab", "ab"},       {"", ""},         {"   ", ""},
        {" a", "a"},      {"a ", "a"},        {"a  b", "a  b"}, {"  a b c ", "a b c"},
        {"\tx ", "\tx"},  {" \x89 ", "\x89"},
    };
    for (const Case& c : cases) {
        // trim_spaces changes the text in place, so each case works on a writable copy of its
        // literal.
        char text[32];
        std::strcpy(text, c.text);
        trim_spaces(text);
        EXPECT_STREQ(text, c.trimmed) << '"' << c.text << '"';
    }
}

} // namespace
