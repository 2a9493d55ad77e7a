#include "catalog/data_paths.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/mouse.h"
#include "settings/drives.h"
#include "settings/settings.h"
#include "support/headless_session.h"
#include "support/key_script.h"
#include "tui/dialogs.h"
#include "tui/input.h"
#include "tui/quit_request.h"
#include "tui/screen.h"
#include "tui/screen_snapshot.h"
#include "tui/window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Colour attributes of the dialog parts, as the session sets them up.
constexpr uint8_t BOX = 0x4F;
constexpr uint8_t FOCUS = 0x70;
// A hot letter has this attribute on focused and unfocused buttons alike, so the focus shows in
// the other cells of a button.
constexpr uint8_t HOT = 0x74;

// The corners of a double-line frame in code page 437.
constexpr uint8_t TOP_LEFT = 0xC9;
constexpr uint8_t TOP_RIGHT = 0xBB;
constexpr uint8_t BOTTOM_LEFT = 0xC8;
constexpr uint8_t BOTTOM_RIGHT = 0xBC;

constexpr int HINTS_COLUMN = 20;
constexpr size_t STATUS_COLUMN = 72;

// The three hint texts are 31 characters long, the width of the hint area at columns 20 to 50 of
// row 23. Comparing the full width also catches remains of a hint shown earlier.
const std::string NO_HINTS(31, ' ');
const std::string MAIN_HINTS = "         F3 Execute    F10 Quit";
const std::string QUIT_HINT = "                       F10 Quit";

// A key typed while the dialog waits, and keys typed right behind it (so in advance of
// whatever the dialog reads next).
struct LateKey {
    Key key;
    const char* typed_after;
};

// type_key puts a pause before its key, so that key arrives once the dialog waits. The text behind
// it has no pause and is already in the queue when the dialog handles the key.
void type_late(const std::vector<LateKey>& late) {
    for (const LateKey& k : late) {
        type_key(k.key);
        headless_push_text(k.typed_after);
    }
}

// A screen full of distinct cells with the main hints on the bottom bar (which every
// dialog shows when it closes), and a caller's window that the dialogs must keep.
struct DialogTest : HeadlessSession {
    ScreenBytes before;
    // Deliberately different from the full-screen window of the session, so a dialog that left its
    // own window or the full one behind would be noticed.
    WindowRect caller{3, 4, 40, 20};

    void SetUp() override {
        HeadlessSession::SetUp();
        fill_screen_pattern();
        show_main_hints();
        before = screen_bytes();
        set_window(caller.left, caller.top, caller.right, caller.bottom);
    }
    void TearDown() override {
        // The mouse cases leave the mouse reader behind.
        read_keys_from_keyboard();
        HeadlessSession::TearDown();
    }

    void use_mouse(bool on) {
        change_setting(&Settings::mouse_active, on);
        select_key_source();
    }

    // The screen and the caller's window as they were before the dialog.
    void expect_restored(const std::string& what) {
        // Rows 99 to 99 lie below the screen, so the message leaves out no screen row when it
        // lists the changes.
        EXPECT_TRUE(screen_bytes() == before)
            << what << ": " << changes_outside_rows(before, screen_bytes(), 99, 99);
        const WindowRect& now = current_window();
        EXPECT_EQ(now.left, caller.left) << what;
        EXPECT_EQ(now.top, caller.top) << what;
        EXPECT_EQ(now.right, caller.right) << what;
        EXPECT_EQ(now.bottom, caller.bottom) << what;
        // A leftover key means that the dialog answered too early, or did not throw away what it
        // should have.
        EXPECT_EQ(headless_keys_left(), 0) << what;
    }

    // A row as it was before the dialog with a row of the dialog's box over it.
    std::string box_row(int row, int left, int right,
                        const std::vector<std::pair<int, std::string>>& texts = {}) const {
        return boxed_row(before, row, left, right, texts);
    }
    // The bottom bar as it was with other hints.
    std::string hints_row(const std::string& hints) const {
        return laid_over(snapshot_row(before, 23), {{HINTS_COLUMN, hints}});
    }

    // The double frame of a dialog from column left to right on rows 10 to 14, and the
    // cells just outside it untouched.
    void expect_frame(int left, int right) {
        EXPECT_EQ(cell_char(left, 10), TOP_LEFT) << "left " << left;
        EXPECT_EQ(cell_char(right, 10), TOP_RIGHT) << "right " << right;
        EXPECT_EQ(cell_char(left, 14), BOTTOM_LEFT) << "left " << left;
        EXPECT_EQ(cell_char(right, 14), BOTTOM_RIGHT) << "right " << right;
        EXPECT_EQ(cell_attr(left, 12), BOX);
        expect_screen({{12, box_row(12, left, right)}, {23, hints_row(NO_HINTS)}});
        EXPECT_EQ(changes_outside_rows(before, screen_bytes(), 10, 14), "");
        if (left > 0) {
            EXPECT_EQ(cell_char(left - 1, 10), before[(10 * 80 + left - 1) * 2]);
        }
        if (right < 79) {
            EXPECT_EQ(cell_char(right + 1, 10), before[(10 * 80 + right + 1) * 2]);
        }
    }
};

TEST_F(DialogTest, ConfirmQuitShowsItsBoxAndButtons) {
    headless_push_action([&] {
        expect_frame(29, 52);
        expect_screen({{11, box_row(11, 29, 52, {{31, "  Are you sure ? "}})},
                       {13, box_row(13, 29, 52, {{32, " Yes "}, {41, " No "}})}});
        EXPECT_EQ(attrs_of(13, 31, 16),
                  (std::vector<uint8_t>{BOX, FOCUS, HOT, FOCUS, FOCUS, FOCUS, BOX, BOX, BOX, BOX,
                                        BOX, HOT, BOX, BOX, BOX, BOX}));
    });
    headless_push_char('n');
    EXPECT_EQ(confirm_quit(), 0);
    expect_restored("confirm_quit");
}

TEST_F(DialogTest, ConfirmQuitAnswersByHotLetterEnterAndEsc) {
    struct Case {
        std::vector<Key> keys;
        bool quits;
    };
    // Yes has the focus at first, so Enter alone quits, while Right and then Enter answers No. In
    // the last case 'x' and F3 must be passed over until 'y' comes. The key lists must not be
    // empty, since the message is made from the first key.
    const Case cases[] = {
        {{char_key('n')}, false},
        {{char_key('N')}, false},
        {{char_key('y')}, true},
        {{char_key('Y')}, true},
        {{KEY_ESC}, false},
        {{KEY_ENTER}, true},
        {{KEY_RIGHT, KEY_ENTER}, false},
        {{char_key('x'), KEY_F3, char_key('y')}, true},
    };
    for (const Case& c : cases) {
        std::string what = "keys from " + key_text(c.keys[0]);
        // A case answered with Yes leaves the request set, which would make a following No case
        // fail.
        clear_quit_request();
        push_keys(c.keys);
        EXPECT_EQ(confirm_quit(), c.quits) << what;
        EXPECT_EQ(quit_requested(), c.quits) << what;
        expect_restored(what);
    }
}

TEST_F(DialogTest, AskPairShowsEveryPairAndAnswersByHotLetter) {
    struct Case {
        ButtonPair pair;
        const char* first;
        int first_hot;
        const char* second;
        int second_hot;
        int left;
        int right;
        int first_column;
        int second_column;
    };
    const Case cases[] = {
        {ButtonPair::YES_NO, " Yes ", 1, " No ", 1, 31, 50, 34, 43},
        {ButtonPair::CONTINUE_CANCEL, " Continue ", 4, " Cancel ", 1, 27, 55, 30, 44},
        {ButtonPair::OVERWRITE_CANCEL, " Register and overwite old", 1, " Cancel ", 1, 19, 63, 22,
         52},
        {ButtonPair::REGISTER_CANCEL, " Register ", 1, " Cancel ", 1, 27, 55, 30, 44},
        {ButtonPair::CHANGE_DISK_CANCEL, " Change disk ", 8, " Cancel ", 1, 25, 56, 28, 45},
        {ButtonPair::REPEAT_CANCEL, " Repeat ", 1, " Cancel ", 1, 28, 54, 31, 43},
        {ButtonPair::LIST_CANCEL, " List ", 1, " Cancel ", 1, 29, 53, 32, 42},
        {ButtonPair::NO_YES, " No ", 1, " Yes ", 1, 31, 50, 34, 42},
        {ButtonPair::NEXT_END, " Next ", 1, " End ", 1, 30, 51, 33, 43},
    };
    auto lower = [](char c) { return static_cast<char>(c | 0x20); };
    auto upper = [](char c) { return static_cast<char>(c & ~0x20); };
    for (const Case& c : cases) {
        std::string what = "pair " + std::to_string(static_cast<int>(c.pair));
        std::string first = c.first;
        std::string second = c.second;
        headless_push_action([&] {
            expect_frame(c.left, c.right);
            expect_screen({{11, box_row(11, c.left, c.right, {{c.left + 2, "Question?"}})},
                           {13, box_row(13, c.left, c.right,
                                        {{c.first_column, first}, {c.second_column, second}})}},
                          what);
            for (int i = 0; i < static_cast<int>(first.size()); ++i) {
                EXPECT_EQ(cell_attr(c.first_column + i, 13), i == c.first_hot ? HOT : FOCUS)
                    << what << " first button, cell " << i;
            }
            for (int i = 0; i < static_cast<int>(second.size()); ++i) {
                EXPECT_EQ(cell_attr(c.second_column + i, 13), i == c.second_hot ? HOT : BOX)
                    << what << " second button, cell " << i;
            }
        });
        headless_push_char(static_cast<uint8_t>(lower(second[c.second_hot])));
        EXPECT_EQ(ask_pair("Quest", "ion", "?", c.pair), PairAnswer::SECOND) << what;
        expect_restored(what);

        headless_push_char(static_cast<uint8_t>(upper(first[c.first_hot])));
        EXPECT_EQ(ask_pair("Question?", "", "", c.pair), PairAnswer::FIRST) << what;
        headless_push_char(static_cast<uint8_t>(lower(first[c.first_hot])));
        EXPECT_EQ(ask_pair("Question?", "", "", c.pair), PairAnswer::FIRST) << what;
        headless_push_key(KEY_ESC);
        EXPECT_EQ(ask_pair("Question?", "", "", c.pair), PairAnswer::SECOND) << what;
        expect_restored(what);
    }
}

TEST_F(DialogTest, AskPairFocusFollowsTheArrowsAndStopsAtTheEndsWithTheMouse) {
    struct Case {
        const char* name;
        ButtonPair pair;
        bool mouse;
        std::vector<Key> keys;
        PairAnswer answer;
    };
    const Case cases[] = {
        {"Enter on the first focus of No/Yes means No",
         ButtonPair::NO_YES,
         false,
         {KEY_ENTER},
         PairAnswer::FIRST},
        {"Right then Enter", ButtonPair::NO_YES, false, {KEY_RIGHT, KEY_ENTER}, PairAnswer::SECOND},
        {"Left wraps round", ButtonPair::YES_NO, false, {KEY_LEFT, KEY_ENTER}, PairAnswer::SECOND},
        {"Right twice wraps round",
         ButtonPair::YES_NO,
         false,
         {KEY_RIGHT, KEY_RIGHT, KEY_ENTER},
         PairAnswer::FIRST},
        {"Left stops with the mouse",
         ButtonPair::YES_NO,
         true,
         {KEY_LEFT, KEY_ENTER},
         PairAnswer::FIRST},
        {"Right twice stops with the mouse",
         ButtonPair::YES_NO,
         true,
         {KEY_RIGHT, KEY_RIGHT, KEY_ENTER},
         PairAnswer::SECOND},
        {"Right then Left with the mouse",
         ButtonPair::YES_NO,
         true,
         {KEY_RIGHT, KEY_LEFT, KEY_ENTER},
         PairAnswer::FIRST},
        {"other extended keys do nothing",
         ButtonPair::YES_NO,
         false,
         {KEY_UP, KEY_DOWN, KEY_F10, KEY_ENTER},
         PairAnswer::FIRST},
        {"a scan code is not a hot letter",
         ButtonPair::YES_NO,
         false,
         {scan_key('N'), KEY_ENTER},
         PairAnswer::FIRST},
        {"other letters do nothing",
         ButtonPair::YES_NO,
         false,
         {char_key('z'), char_key(' '), KEY_BACKSPACE, KEY_ENTER},
         PairAnswer::FIRST},
    };
    for (const Case& c : cases) {
        use_mouse(c.mouse);
        push_keys(c.keys);
        EXPECT_EQ(ask_pair("Go on ?", "", "", c.pair), c.answer) << c.name;
        expect_restored(c.name);
    }
}

TEST_F(DialogTest, AskButtonsStartsOnTheDefaultAndAnswersByNumber) {
    const char* retry_abort = "[  ~Retry  ][  @~Abort  ]";
    // L = 18, T = 21: W = 18, the box from 29 to 53, the buttons at (18 - 21) / 2 + 3 = 2
    // (the division truncates toward zero) and 2 + 9 + 1 = 12.
    headless_push_action([&] {
        expect_frame(29, 53);
        expect_screen({{11, box_row(11, 29, 53, {{31, "Drive A: not ready"}})},
                       {13, box_row(13, 29, 53, {{31, "  Retry  "}, {41, "  Abort  "}})}});
        EXPECT_EQ(attrs_of(13, 30, 21),
                  (std::vector<uint8_t>{BOX,   BOX,   BOX,   HOT,   BOX,   BOX,   BOX,
                                        BOX,   BOX,   BOX,   BOX,   FOCUS, FOCUS, HOT,
                                        FOCUS, FOCUS, FOCUS, FOCUS, FOCUS, FOCUS, BOX}));
    });
    headless_push_key(KEY_ESC);
    EXPECT_EQ(ask_buttons("Drive A:", " not ready", "", retry_abort), 2);
    expect_restored("Esc");

    struct Geometry {
        const char* text;
        const char* buttons;
        int left;
        int right;
        std::vector<int> columns;
        std::vector<std::string> shown;
    };
    const std::vector<std::string> retry_abort_shown = {"  Retry  ", "  Abort  "};
    const Geometry layouts[] = {
        // L = 32 > T = 21: W = 32, the first button at (32 - 21) / 2 + 3 = 8.
        {"Sector not found reading drive A", retry_abort, 22, 60, {30, 40}, retry_abort_shown},
        // L = 19: W = 19, (19 - 21) / 2 + 3 = 2.
        {"Drive A: not ready!", retry_abort, 28, 53, {30, 40}, retry_abort_shown},
        // T = 26 > L + 4: W = 28, (28 - 26) / 2 + 3 = 4.
        {"Disk full",
         "[ ~Ignore ][ @~Cancel ][ ~Stop ]",
         24,
         58,
         {28, 37, 46},
         {" Ignore ", " Cancel ", " Stop "}},
    };
    for (const Geometry& g : layouts) {
        std::string row(g.right - g.left - 1, ' ');
        for (size_t i = 0; i < g.columns.size(); ++i) {
            row.replace(g.columns[i] - g.left - 1, g.shown[i].size(), g.shown[i]);
        }
        headless_push_action([&] {
            expect_frame(g.left, g.right);
            expect_screen({{13, box_row(13, g.left, g.right, {{g.left + 1, row}})}}, g.text);
        });
        headless_push_key(KEY_ENTER);
        ask_buttons(g.text, "", "", g.buttons);
        expect_restored(g.text);
    }

    struct Case {
        const char* buttons;
        bool mouse;
        std::vector<Key> keys;
        int16_t answer;
    };
    const char* three = "[ ~One ][ ~Two ][ ~Three ]";
    const char* six = "[~A][~B][~C][~D][~E][~F]";
    const Case cases[] = {
        {retry_abort, false, {char_key('r')}, 1},
        {retry_abort, false, {char_key('R')}, 1},
        {retry_abort, false, {char_key('a')}, 2},
        {retry_abort, false, {KEY_ENTER}, 2},
        {retry_abort, false, {KEY_LEFT, KEY_ENTER}, 1},
        {retry_abort, false, {KEY_RIGHT, KEY_ENTER}, 1},
        {retry_abort, true, {KEY_RIGHT, KEY_ENTER}, 2},
        {retry_abort, true, {KEY_LEFT, KEY_LEFT, KEY_ENTER}, 1},
        {retry_abort, false, {char_key('x'), scan_key('R'), KEY_ESC}, 2},
        {three, false, {KEY_ESC}, 1},
        {three, false, {char_key('t')}, 2},
        {three, false, {KEY_LEFT, KEY_ENTER}, 3},
        {three, false, {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_ENTER}, 1},
        {three, true, {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_ENTER}, 3},
        {six, false, {char_key('f'), char_key('e')}, 5},
        {six, false, {KEY_LEFT, KEY_ENTER}, 5},
    };
    for (const Case& c : cases) {
        std::string what = std::string(c.buttons) + " key " + key_text(c.keys[0]);
        use_mouse(c.mouse);
        push_keys(c.keys);
        EXPECT_EQ(ask_buttons("Choose", "", "", c.buttons), c.answer) << what;
        expect_restored(what);
    }
}

TEST_F(DialogTest, MouseMotionMovesTheFocusWithoutWrapping) {
    use_mouse(true);
    // Settle the motion sums left by earlier readers: one step read.
    for (int button : {MOUSE_LEFT, MOUSE_RIGHT, MOUSE_MIDDLE}) {
        mouse_button_presses(button);
    }
    mouse_add_motion(30000, 0);
    read_key_mouse();
    // 'z' answers nothing; it keeps each movement in a poll of its own.
    auto move = [](int dx) {
        headless_push_action([dx] { mouse_add_motion(dx, 0); });
        headless_push_char('z');
    };
    move(-100);
    headless_push_key(KEY_ENTER);
    EXPECT_EQ(ask_buttons("Choose", "", "", "[ ~One ][ ~Two ][ ~Three ]"), 1);
    move(100);
    move(100);
    move(100);
    move(-100);
    headless_push_key(KEY_ENTER);
    EXPECT_EQ(ask_buttons("Choose", "", "", "[ ~One ][ ~Two ][ ~Three ]"), 2);
    move(100);
    move(100);
    headless_push_key(KEY_ENTER);
    EXPECT_EQ(ask_pair("Go on ?", "", "", ButtonPair::YES_NO), PairAnswer::SECOND);
    expect_restored("mouse");
}

TEST_F(DialogTest, MessageBoxGeometry) {
    struct Case {
        std::string s1;
        std::string s2;
        std::string s3;
        int left;
        int right;
        int enter_column;
    };
    const std::string text76(76, 'm');
    const Case cases[] = {
        {"Saved", ".", "", 35, 44, 36},
        {" Disk operation error !", "", "", 26, 52, 35},
        {text76.substr(0, 40), text76.substr(40), "", 0, 79, 36},
        // Longer than a screen line: cut to 76 characters.
        {std::string(60, 'a'), std::string(60, 'b'), std::string(60, 'c'), 0, 79, 36},
    };
    for (const Case& c : cases) {
        std::string line = (c.s1 + c.s2 + c.s3).substr(0, 76);
        headless_push_action([&] {
            expect_frame(c.left, c.right);
            expect_screen({{11, box_row(11, c.left, c.right, {{c.left + 2, line}})},
                           {13, box_row(13, c.left, c.right, {{c.enter_column, " Enter "}})}},
                          line);
            EXPECT_EQ(attrs_of(13, c.enter_column, 7), std::vector<uint8_t>(7, FOCUS));
        });
        type_key(KEY_ENTER);
        message_box(c.s1.c_str(), c.s2.c_str(), c.s3.c_str());
        expect_restored(line);
    }
}

TEST_F(DialogTest, MessageBoxIgnoresKeysTypedBeforeAndAfterIt) {
    struct Case {
        const char* name;
        std::vector<Key> typed_before;
        std::vector<LateKey> late;
    };
    // The last two cases put keys right behind the one that closes the box. These must be gone
    // when message_box returns, or they would answer whatever the program asks next; "\r\r" stands
    // for two more Enters.
    const Case cases[] = {
        {"Enter typed in advance", {KEY_ENTER}, {{KEY_ENTER, ""}}},
        {"Esc, F3 and a letter typed in advance",
         {KEY_ESC, KEY_F3, char_key('a')},
         {{KEY_ESC, ""}}},
        // Extended keys whose scan codes are those of Enter and Esc.
        {"only Enter and Esc close it",
         {},
         {{char_key('a'), ""},
          {scan_key(13), ""},
          {scan_key(27), ""},
          {char_key(' '), ""},
          {KEY_ENTER, ""}}},
        {"keys typed after Enter are thrown away", {}, {{KEY_ENTER, "abc"}}},
        {"both", {char_key('q'), KEY_ENTER}, {{KEY_F10, ""}, {KEY_ESC, "\r\r"}}},
    };
    for (const Case& c : cases) {
        // These keys go in without a pause, so they are in the queue before the box opens. The
        // late ones each follow a pause and reach the box while it waits.
        push_keys(c.typed_before);
        type_late(c.late);
        message_box("Done", "", "");
        expect_restored(c.name); // also fails on keys left over
        // A box that closed early must not hand its keys to the next case.
        headless_clear_keys();
    }
}

TEST_F(DialogTest, MessageBoxWaitsAfterThrowingAwayTheKeysTypedBefore) {
    // With the plain keyboard reader: the Enter typed in advance is read and thrown away,
    // so the box is still open when the queue runs dry.
    headless_push_key(KEY_ENTER);
    EXPECT_THROW(message_box("Copied", "", ""), KeyQueueExhausted);
    EXPECT_EQ(cell_char(35, 10), TOP_LEFT);
    expect_screen({{11, box_row(11, 35, 44, {{37, "Copied"}})}});
}

TEST_F(DialogTest, ChoiceDialogsCutLongTexts) {
    // W is at most 71: the box then runs from column 2 to column 79.
    std::string long_text(100, 'q');
    headless_push_action([&] {
        expect_frame(2, 79);
        expect_screen({{11, box_row(11, 2, 79, {{4, long_text.substr(0, 71)}})}});
    });
    headless_push_char('y');
    EXPECT_EQ(ask_pair(long_text.c_str(), "more", "and more", ButtonPair::YES_NO),
              PairAnswer::FIRST);
    expect_restored("ask_pair");

    headless_push_action([&] { expect_frame(2, 79); });
    headless_push_char('a');
    EXPECT_EQ(ask_buttons(long_text.c_str(), "", "", "[  ~Retry  ][  @~Abort  ]"), 2);
    expect_restored("ask_buttons, long text");

    // Buttons that do not fit are left out: here only the first of five wide ones.
    std::string wide;
    for (char hot : {'A', 'B', 'C', 'D', 'E'}) {
        wide += "[~" + std::string(1, hot) + std::string(38, '.') + "]";
    }
    // T = 41 and L = 4: W = 43, the box from 16 to 65, the button at 16 + 1 + 3.
    headless_push_action([&] {
        expect_frame(16, 65);
        expect_screen({{13, box_row(13, 16, 65, {{20, "A" + std::string(38, '.')}})}});
    });
    push_keys({char_key('b'), KEY_RIGHT, KEY_ENTER});
    EXPECT_EQ(ask_buttons("Pick", "", "", wide.c_str()), 1);
    expect_restored("ask_buttons, wide buttons");
}

TEST_F(DialogTest, DialogsShowTheMainHintsWhenTheyClose) {
    show_quit_hint();
    headless_push_action([&] { expect_screen({{23, hints_row(NO_HINTS)}}); });
    headless_push_key(KEY_ENTER);
    ask_pair("Sure ?", "", "", ButtonPair::YES_NO);
    expect_screen({{23, hints_row(MAIN_HINTS)}});
    expect_restored("hints");
}

TEST_F(HeadlessSession, HintsAndStatusOnTheBottomBar) {
    set_window(10, 10, 20, 20);
    goto_xy(3, 4);
    struct HintCase {
        void (*show)();
        const std::string& text;
    };
    const HintCase hints[] = {
        {show_main_hints, MAIN_HINTS}, {show_quit_hint, QUIT_HINT}, {clear_hints, NO_HINTS}};
    for (const HintCase& c : hints) {
        c.show();
        expect_screen({{23, std::string(HINTS_COLUMN, ' ') + c.text}});
        EXPECT_EQ(attrs_of(23, 20, 31), std::vector<uint8_t>(31, 0x30));
        EXPECT_EQ(cell_attr(19, 23), 0x07);
        EXPECT_EQ(cell_attr(51, 23), 0x07);
    }
    struct StatusCase {
        StatusIndicator status;
        const char* word;
        uint8_t attribute;
    };
    const StatusCase statuses[] = {{StatusIndicator::WAIT, "WAIT ", 159},
                                   {StatusIndicator::READY, "READY", 0x30}};
    for (const StatusCase& c : statuses) {
        set_status(c.status);
        expect_screen({{23, std::string(HINTS_COLUMN, ' ') + NO_HINTS +
                                std::string(STATUS_COLUMN - HINTS_COLUMN - NO_HINTS.size(), ' ') +
                                "\x11" + c.word + "\x10"}});
        EXPECT_EQ(attrs_of(23, 72, 7), std::vector<uint8_t>(7, c.attribute));
        EXPECT_EQ(cell_attr(71, 23), 0x07);
        EXPECT_EQ(cell_attr(79, 23), 0x07);
    }
    EXPECT_EQ(current_window().left, 10);
    EXPECT_EQ(current_window().bottom, 20);
}

} // namespace
