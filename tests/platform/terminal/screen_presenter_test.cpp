/*
 * Checks the exact bytes the presenter sends to the terminal for a given change of the screen
 * cells. The fixture keeps the cells and a ShownScreen, which carries what the terminal already
 * shows from one call of present to the next. SetUp draws a blank screen once, so a test sees only
 * what its own put calls cost. Some tests compare the whole output, others search it for a
 * sequence or read the colour numbers out of it. Two of them check rendition_of directly, without
 * any output.
 */
#include "platform/terminal/screen_presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The screen's rows are 0 to 24, so this is the first row at which the cursor counts as hidden.
constexpr int HIDDEN_ROW = 25;

// Every parameter of every SGR sequence (ESC [ ... m) in the output.
std::vector<int> sgr_params(const std::string& out) {
    std::vector<int> params;
    for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
        // Stops at the first character that is no parameter. For ESC [ ? 25 h that is the question
        // mark and not m, so the sequence is skipped.
        size_t end = out.find_first_not_of("0123456789;", at + 2);
        if (end == std::string::npos || out[end] != 'm') {
            continue;
        }
        std::string list = out.substr(at + 2, end - at - 2);
        // The bound is inclusive so that an empty list still yields one parameter; the leading "0"
        // below turns it into 0.
        for (size_t from = 0; from <= list.size();) {
            size_t semicolon = std::min(list.find(';', from), list.size());
            params.push_back(std::stoi("0" + list.substr(from, semicolon - from)));
            from = semicolon + 1;
        }
    }
    return params;
}

// A screen the terminal already shows (blank, cursor hidden), so each test sees only the
// bytes its own change costs.
struct PresenterTest : ::testing::Test {
    // Two bytes for each cell, the character and then its attribute, row by row.
    uint8_t cells[VIDEO_BYTES];
    ShownScreen shown;

    void SetUp() override {
        for (int i = 0; i < VIDEO_BYTES; i += 2) {
            cells[i] = ' ';
            cells[i + 1] = 0x07;
        }
        // Spends the first full drawing here; its output is dropped on purpose.
        present(0, HIDDEN_ROW);
    }
    void put(int col, int row, uint8_t ch, uint8_t attribute = 0x07) {
        // Column 10 of row 5 lies at (5 * 80 + 10) * 2 = 820, with its attribute at 821.
        cells[(row * VIDEO_COLS + col) * 2] = ch;
        cells[(row * VIDEO_COLS + col) * 2 + 1] = attribute;
    }
    std::string present(int cursor_col, int cursor_row, int code_page = 1,
                        bool monochrome = false) {
        std::string out;
        // The last flag is false, so scrolling stays out of these tests and changes are painted
        // cell by cell.
        present_screen(shown, cells, cursor_col, cursor_row, code_page, monochrome, false, out);
        return out;
    }
};

TEST_F(PresenterTest, UnchangedScreenSendsNothing) {
    EXPECT_EQ(present(0, HIDDEN_ROW), "");
    EXPECT_EQ(present(0, HIDDEN_ROW), "");
}

TEST_F(PresenterTest, OneChangedCellIsOneMoveAndOneGlyph) {
    put(10, 5, 'X');
    // Cells count from 0 and the terminal from 1, so column 10 of row 5 is addressed as 6;11.
    EXPECT_EQ(present(0, HIDDEN_ROW), "\x1b[6;11HX");
    EXPECT_EQ(present(0, HIDDEN_ROW), "");
}

TEST_F(PresenterTest, RunsNeedNoMovesAndRowMovesUseColumnOnly) {
    put(10, 5, 'A');
    put(11, 5, 'B');
    put(20, 5, 'C');
    put(3, 6, 'D');
    // Writing A leaves the cursor where B belongs, so B needs no move. C is in the same row and
    // gets a column alone, D in another row gets both numbers.
    EXPECT_EQ(present(0, HIDDEN_ROW), "\x1b[6;11HAB\x1b[21GC\x1b[7;4HD");
}

TEST_F(PresenterTest, LastColumnForcesAnAbsoluteMove) {
    put(79, 0, 'E');
    put(0, 1, 'F');
    // A terminal may hold the cursor at the right edge after the last column is written, so F is
    // addressed in full although it is the very next cell.
    EXPECT_EQ(present(0, HIDDEN_ROW), "\x1b[1;80HE\x1b[2;1HF");
}

TEST_F(PresenterTest, AttributesSendOnlyWhatChanged) {
    put(0, 2, 'a', 0x1E); // yellow on blue
    put(1, 2, 'b', 0x1F); // white on blue: the foreground alone
    put(2, 2, 'c', 0x9F); // blinking as well
    put(3, 2, 'd', 0x9F); // nothing new
    put(4, 2, 'e', 0x07);
    // Going back to 0x07 has to undo all three: 25 ends the blinking, 37 and 40 bring back grey on
    // black.
    EXPECT_EQ(present(0, HIDDEN_ROW), "\x1b[3;1H\x1b[93;44ma\x1b[97mb\x1b[5mc"
                                      "d\x1b[25;37;40me");
}

TEST_F(PresenterTest, ColourAttributesMapToAnsiColours) {
    struct Case {
        uint8_t attribute;
        int fg;
        int bg;
        bool blink;
    };
    // PC colours keep blue in the lowest bit and red in the third, ANSI colours the other way
    // round, so 1 and 4 change places, as do 3 and 6. For 0x1C the foreground 8 + 4 becomes 8 + 1
    // = 9 and the background 1 becomes 4.
    const Case cases[] = {
        {0x07, 7, 0, false},  {0x30, 0, 6, false}, {0x4F, 15, 1, false}, {0x17, 7, 4, false},
        {0x6A, 10, 3, false}, {0x1C, 9, 4, false}, {0x9F, 15, 4, true},  {0x74, 1, 7, false},
    };
    for (const Case& c : cases) {
        Rendition r = rendition_of(c.attribute, false);
        EXPECT_EQ(r.fg, c.fg) << int(c.attribute);
        EXPECT_EQ(r.bg, c.bg) << int(c.attribute);
        EXPECT_EQ(r.blink, c.blink) << int(c.attribute);
        EXPECT_FALSE(r.bold || r.underline || r.reverse) << int(c.attribute);
    }
}

TEST_F(PresenterTest, MonochromeAttributesBecomeBoldReverseUnderline) {
    struct Case {
        uint8_t attribute;
        bool bold;
        bool underline;
        bool reverse;
        bool blink;
    };
    // Foreground 1 means underline, bit 3 bold and bit 7 blinking: 0x09 is 8 + 1, so bold and
    // underlined. 0x9F is not reversed although its background is not black.
    const Case cases[] = {
        {0x07, false, false, false, false}, {0x0F, true, false, false, false},
        {0x70, false, false, true, false},  {0x78, true, false, true, false},
        {0x01, false, true, false, false},  {0x09, true, true, false, false},
        {0x9F, true, false, false, true},   {0x87, false, false, false, true},
    };
    for (const Case& c : cases) {
        Rendition r = rendition_of(c.attribute, true);
        EXPECT_EQ(r.bold, c.bold) << int(c.attribute);
        EXPECT_EQ(r.underline, c.underline) << int(c.attribute);
        EXPECT_EQ(r.reverse, c.reverse) << int(c.attribute);
        EXPECT_EQ(r.blink, c.blink) << int(c.attribute);
        // -1 stands for no colour chosen, which leaves the terminal its own.
        EXPECT_EQ(r.fg, -1) << int(c.attribute);
        EXPECT_EQ(r.bg, -1) << int(c.attribute);
    }
}

TEST_F(PresenterTest, MonochromeOutputHasNoColours) {
    put(0, 0, 'M', 0x70);
    put(1, 0, 'N', 0x0F);
    std::string out = present(0, HIDDEN_ROW, 1, true);
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u) << "switching to monochrome redraws";
    EXPECT_NE(out.find("\x1b[7mM\x1b[1;27mN"), std::string::npos);
    for (int param : sgr_params(out)) {
        // The range takes in 39 and 49 as well, so not even a return to the default colours may be
        // sent.
        EXPECT_FALSE((param >= 30 && param <= 49) || param >= 90) << param;
    }
}

TEST_F(PresenterTest, CursorShownAtItsPlaceAndHiddenFromRow25) {
    EXPECT_EQ(present(5, 3), "\x1b[4;6H\x1b[?25h");
    EXPECT_EQ(present(5, 3), "");
    put(0, 0, 'Z');
    // Painting Z moved the terminal's cursor away, so its place is sent again; it is still visible
    // and needs no second switch.
    EXPECT_EQ(present(5, 3), "\x1b[1;1HZ\x1b[4;6H");
    EXPECT_EQ(present(5, HIDDEN_ROW), "\x1b[?25l");
    // Row 30 hides the cursor just as row 25 does, so nothing changes.
    EXPECT_EQ(present(5, 30), "");
}

TEST_F(PresenterTest, GlyphsFollowTheCodePage) {
    put(0, 0, 0x83);
    put(1, 0, 0xC9);
    EXPECT_EQ(present(0, HIDDEN_ROW, 1), "\x1b[1;1HŁ╔");
    std::string other_page = present(0, HIDDEN_ROW, 0);
    EXPECT_EQ(other_page.rfind("\x1b[0m\x1b[2J", 0), 0u) << "a new code page redraws";
    // ╔ looks the same on both pages but is sent again, since a redraw trusts nothing on the
    // screen.
    EXPECT_NE(other_page.find("â╔"), std::string::npos);
}

TEST_F(PresenterTest, FullRedrawSendsEveryCell) {
    // A new ShownScreen knows of nothing on the terminal, which forces the reset and the clearing.
    ShownScreen fresh;
    std::string out;
    present_screen(fresh, cells, 0, HIDDEN_ROW, 1, false, false, out);
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);
    size_t blanks = 0;
    for (char ch : out) {
        blanks += ch == ' ' ? 1 : 0;
    }
    // Blank cells are sent too, 80 * 25 = 2000 of them, and not left to the clearing.
    EXPECT_EQ(blanks, static_cast<size_t>(VIDEO_COLS * VIDEO_ROWS));
}

TEST_F(PresenterTest, SizeRequestReplacesTheScreenUntilTheNextPresent) {
    std::string out;
    present_size_request(shown, 70, 20, out);
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(out.find("Please enlarge the terminal to 80 x 25 (it is 70 x 20)"),
              std::string::npos);
    // The cells did not change, yet the message has overwritten the terminal, so everything must
    // be drawn again.
    std::string back = present(0, HIDDEN_ROW);
    EXPECT_EQ(back.rfind("\x1b[0m\x1b[2J", 0), 0u);
    EXPECT_GT(back.size(), static_cast<size_t>(VIDEO_COLS * VIDEO_ROWS));
}

} // namespace
