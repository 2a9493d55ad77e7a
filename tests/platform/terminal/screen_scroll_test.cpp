// The presenter's output played on a small model of an xterm-like terminal (cursor
// addressing, SGR, scrolling regions, line insert and delete), so each test checks what the
// terminal ends up showing against the cells, cell by cell.
#include "platform/terminal/cp437_utf8.h"
#include "platform/terminal/row_scroll.h"
#include "platform/terminal/screen_presenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int HIDDEN_ROW = 25;
// Used for presenting and again for the expected glyphs; the two must agree or every changed glyph
// would look wrong.
constexpr int CODE_PAGE = 1;
// What a blanked line holds until something is drawn there: never a glyph of ours.
const char* const UNDRAWN = "?";

// What one cell of the terminal shows: the UTF-8 bytes of its glyph and the rendition that was in
// force when it was written.
struct ModelCell {
    std::string glyph = UNDRAWN;
    Rendition rendition;
};

// play cuts the output into glyphs and control sequences, and control changes the cursor, the
// region, the rendition or the lines. Rows and columns count from 0 here and from 1 in the
// sequences. The state lasts from one output to the next, as on a real terminal, so a model must
// see every output in order.
struct TerminalModel {
    ModelCell cells[VIDEO_ROWS][VIDEO_COLS];
    int row = 0;
    int col = 0;
    // First row of the scrolling region; like bottom it belongs to the region itself.
    int top = 0;
    int bottom = VIDEO_ROWS - 1;
    Rendition rendition;
    // Sequences and positions the model does not accept. They are gathered while playing and turn
    // into failures in expect_terminal_shows_cells.
    std::vector<std::string> faults;

    void blank_line(int at) {
        for (ModelCell& cell : cells[at]) {
            // The cell becomes UNDRAWN and not a space, so output that leaves out blanks after a
            // line was cleared or scrolled in is noticed.
            cell = ModelCell{};
        }
    }
    // Deletes (or inserts) lines at the cursor row within the region.
    void shift_lines(int count, bool remove) {
        if (row < top || row > bottom) {
            faults.push_back("line insert or delete outside the region");
            return;
        }
        for (int step = 0; step < count; ++step) {
            // Each row is read before it is overwritten, so a removal copies from the top down and
            // an insertion from the bottom up. With the cursor on row 2 and bottom 22, removing
            // one line moves 3 to 22 up by one and blanks 22.
            if (remove) {
                for (int r = row; r < bottom; ++r) {
                    std::copy(cells[r + 1], cells[r + 1] + VIDEO_COLS, cells[r]);
                }
                blank_line(bottom);
            } else {
                for (int r = bottom; r > row; --r) {
                    std::copy(cells[r - 1], cells[r - 1] + VIDEO_COLS, cells[r]);
                }
                blank_line(row);
            }
        }
        // The cursor goes to the first column, so a glyph sent without a new move would land there
        // and show up as wrong.
        col = 0;
    }
    void sgr(const std::vector<int>& params) {
        for (int p : params) {
            if (p == 0) {
                rendition = Rendition{};
            } else if (p == 1 || p == 22) {
                rendition.bold = p == 1;
            } else if (p == 4 || p == 24) {
                rendition.underline = p == 4;
            } else if (p == 5 || p == 25) {
                rendition.blink = p == 5;
            } else if (p == 7 || p == 27) {
                rendition.reverse = p == 7;
            } else if (p >= 30 && p <= 37) {
                rendition.fg = p - 30;
            } else if (p >= 90 && p <= 97) {
                // The bright colours follow the eight normal ones, as in Rendition: 93 becomes 11.
                rendition.fg = p - 90 + 8;
            } else if (p == 39) {
                rendition.fg = -1;
            } else if (p >= 40 && p <= 47) {
                rendition.bg = p - 40;
            } else if (p == 49) {
                rendition.bg = -1;
            } else {
                // Any other parameter is a fault, so a new one in the presenter has to be taught
                // to this model as well.
                faults.push_back("SGR " + std::to_string(p));
            }
        }
    }
    void control(const std::string& params, char final) {
        std::vector<int> numbers;
        bool is_private = !params.empty() && params[0] == '?';
        // The inclusive bound gives at least one number: ESC [ m yields a single 0, which sgr
        // reads as a reset.
        for (size_t from = is_private ? 1 : 0; from <= params.size();) {
            size_t semicolon = std::min(params.find(';', from), params.size());
            std::string one = params.substr(from, semicolon - from);
            numbers.push_back(one.empty() ? 0 : std::stoi(one));
            from = semicolon + 1;
        }
        auto number = [&](size_t index, int fallback) {
            // A missing number and a 0 both take the fallback, so ESC [ H goes to the top left
            // corner and ESC [ r sets the region back to the full screen.
            return index < numbers.size() && numbers[index] > 0 ? numbers[index] : fallback;
        };
        if (is_private) {
            return; // cursor visibility
        }
        switch (final) {
        case 'H':
            row = number(0, 1) - 1;
            col = number(1, 1) - 1;
            break;
        case 'G':
            col = number(0, 1) - 1;
            break;
        case 'm':
            sgr(numbers);
            break;
        // Any form of this sequence clears the whole screen here; the cursor and the rendition
        // stay as they are.
        case 'J':
            for (int r = 0; r < VIDEO_ROWS; ++r) {
                blank_line(r);
            }
            break;
        case 'r':
            // ESC [ 3 ; 23 r gives rows 2 to 22. Setting the region also sends the cursor home, so
            // the presenter has to address its next place afterwards.
            top = number(0, 1) - 1;
            bottom = number(1, VIDEO_ROWS) - 1;
            row = 0;
            col = 0;
            break;
        case 'L':
        case 'M':
            shift_lines(number(0, 1), final == 'M');
            break;
        default:
            faults.push_back(std::string("control ") + final);
        }
    }
    void play(const std::string& out) {
        for (size_t at = 0; at < out.size();) {
            if (out[at] == '\x1b' && at + 1 < out.size() && out[at + 1] == '[') {
                // The first character that is no parameter is the final one. This relies on the
                // output ending with a complete sequence, as nothing is kept for the next call.
                size_t end = out.find_first_not_of("0123456789;?", at + 2);
                control(out.substr(at + 2, end - at - 2), out[end]);
                at = end + 1;
                continue;
            }
            auto lead = static_cast<uint8_t>(out[at]);
            size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            // After the last column col is VIDEO_COLS, which is allowed until another glyph comes.
            // The model does not wrap, so output that counts on wrapping is a fault.
            if (col >= VIDEO_COLS || row >= VIDEO_ROWS) {
                faults.push_back("glyph beyond the screen");
            } else {
                cells[row][col] = ModelCell{out.substr(at, length), rendition};
                ++col;
            }
            at += length;
        }
    }
};

// shown is what the presenter believes is on the terminal and terminal is what its output really
// produced. They start together and every present moves both on, so a wrong belief shows up as a
// wrong cell.
struct ScrollTest : ::testing::Test {
    uint8_t cells[VIDEO_BYTES];
    ShownScreen shown;
    TerminalModel terminal;
    bool monochrome = false;

    // The text is in bytes of the screen's code page, one for each cell. Nothing is clipped, so a
    // text too long for its row would run on into the next.
    void put_text(int col, int row, const std::string& text, uint8_t attribute) {
        for (char ch : text) {
            cells[(row * VIDEO_COLS + col) * 2] = static_cast<uint8_t>(ch);
            cells[(row * VIDEO_COLS + col) * 2 + 1] = attribute;
            ++col;
        }
    }
    // A framed list over the whole width from row 2 to row 22, `first` its first item, the
    // bar on row `bar`, a status row under it naming the item under the bar.
    void draw_list(int first, int bar) {
        for (int i = 0; i < VIDEO_BYTES; i += 2) {
            cells[i] = 0xB0;
            cells[i + 1] = 0x07;
        }
        put_text(0, 0, std::string(VIDEO_COLS, ' '), 0x30);
        put_text(0, 1, "\xC9" + std::string(VIDEO_COLS - 2, '\xCD') + "\xBB", 0x17);
        for (int row = 2; row <= 22; ++row) {
            int item = first + row - 2;
            // Names that differ from their neighbours' as real ones do.
            std::string text;
            // Adding 1 keeps item 0 from giving a hash of 0 and so no letters. The product wraps
            // at 32 bits, and each division by 7 yields another letter; the resize then cuts or
            // pads the name to 8.
            for (uint32_t hash = static_cast<uint32_t>(item + 1) * 2654435761u; hash > 9;
                 hash /= 7) {
                text += static_cast<char>('A' + hash % 26);
            }
            text.resize(8, '_');
            text += ".TXT";
            // The name has 12 characters by now, so 28 spaces put the number at offset 40. The
            // text is then brought to 78 characters to leave room for the frame on both sides.
            text += std::string(40 - text.size(), ' ') + std::to_string(item * 37 % 1000);
            text.resize(VIDEO_COLS - 2, ' ');
            put_text(0, row, "\xBA", 0x17);
            // The bar's colour belongs to a screen row but the colour of every seventh item
            // travels with the item. After a scroll the row that carried the bar along must
            // therefore be repainted.
            put_text(1, row, text, row == bar ? 0x6A : (item % 7 == 0 ? 0x1C : 0x17));
            put_text(VIDEO_COLS - 1, row, "\xBA", 0x17);
        }
        put_text(0, 23, "\xC8" + std::string(VIDEO_COLS - 2, '\xCD') + "\xBC", 0x17);
        // The list begins on row 2, so first 10 with the bar on row 22 names item 30.
        std::string status = " Item " + std::to_string(first + bar - 2);
        status.resize(VIDEO_COLS, ' ');
        put_text(0, 24, status, 0x30);
    }
    std::string present(bool can_scroll) {
        std::string out;
        present_screen(shown, cells, 0, HIDDEN_ROW, CODE_PAGE, monochrome, can_scroll, out);
        // Played at once and in full, so that the model stays in step with shown even where a test
        // ignores the returned text.
        terminal.play(out);
        return out;
    }
    void expect_terminal_shows_cells(const std::string& step) {
        // The message is built only when the check fails, so front is not called on an empty list.
        EXPECT_TRUE(terminal.faults.empty()) << step << ": " << terminal.faults.front();
        int wrong = 0;
        for (int row = 0; row < VIDEO_ROWS; ++row) {
            for (int col = 0; col < VIDEO_COLS; ++col) {
                int at = (row * VIDEO_COLS + col) * 2;
                const ModelCell& cell = terminal.cells[row][col];
                bool same = cell.glyph == screen_glyph(cells[at], CODE_PAGE) &&
                            cell.rendition == rendition_of(cells[at + 1], monochrome);
                // The count rises only for wrong cells, and no more than the first three of a step
                // are reported.
                if (!same && wrong++ < 3) {
                    ADD_FAILURE() << step << ": row " << row << " column " << col << " shows '"
                                  << cell.glyph << "'";
                }
            }
        }
        // A region left behind would confine the next step's line shifts to it.
        EXPECT_EQ(terminal.top, 0) << step << ": the region is reset";
        EXPECT_EQ(terminal.bottom, VIDEO_ROWS - 1) << step << ": the region is reset";
    }
};

// Each step: the list's first item and the bar's row after it.
struct Step {
    int first;
    int bar;
};

TEST_F(ScrollTest, ListMovesStayExactWithAndWithoutScrolling) {
    // The steps move the bar alone, scroll by one and by several rows, and jump. The list shows 21
    // items, so going from first 1 to 21 keeps only item 21 in view, and going from 21 to 42 keeps
    // none.
    const Step steps[] = {{0, 2},   {0, 3},   {0, 22},  {1, 22},  {2, 22},  {5, 22},
                          {6, 22},  {6, 2},   {5, 2},   {4, 2},   {1, 2},   {21, 2},
                          {42, 12}, {41, 12}, {45, 12}, {100, 2}, {99, 22}, {98, 21}};
    for (bool can_scroll : {true, false}) {
        for (bool mono : {false, true}) {
            // Each combination starts with an unknown screen. Within it the steps build on one
            // another, so an error in one step stays visible in the next.
            shown = ShownScreen{};
            terminal = TerminalModel{};
            monochrome = mono;
            for (const Step& step : steps) {
                draw_list(step.first, step.bar);
                std::string out = present(can_scroll);
                std::string name = "first " + std::to_string(step.first) + " bar " +
                                   std::to_string(step.bar) + (can_scroll ? " scrolling" : "") +
                                   (mono ? " mono" : "");
                expect_terminal_shows_cells(name);
                if (!can_scroll) {
                    EXPECT_EQ(out.find("\x1b[r"), std::string::npos) << name << ": no region";
                }
            }
        }
    }
}

TEST_F(ScrollTest, OneRowScrollSendsTheNewRowsOnly) {
    struct Case {
        Step from;
        Step to;
        int shift; // the rows' move up, negative down
    };
    const Case cases[] = {
        {{10, 22}, {11, 22}, 1},
        {{10, 2}, {9, 2}, -1},
        {{10, 22}, {13, 22}, 3},
        {{10, 2}, {7, 2}, -3},
    };
    for (const Case& c : cases) {
        shown = ShownScreen{};
        terminal = TerminalModel{};
        draw_list(c.from.first, c.from.bar);
        present(true);
        uint8_t before[VIDEO_BYTES];
        // Takes the cells the presenter holds as shown, before the new list is drawn; present
        // would replace them.
        std::copy(shown.cells, shown.cells + VIDEO_BYTES, before);
        draw_list(c.to.first, c.to.bar);
        RowScroll scroll = find_row_scroll(before, cells);
        EXPECT_EQ(scroll.shift, c.shift) << c.to.first;
        // The title and the frame around the list do not move, so the region has to stay within
        // rows 2 to 22.
        EXPECT_GE(scroll.top, 2) << c.to.first;
        EXPECT_LE(scroll.bottom, 22) << c.to.first;
        std::string scrolled = present(true);
        expect_terminal_shows_cells("scrolled to " + std::to_string(c.to.first));

        // The same move painted without the terminal's scrolling.
        shown = ShownScreen{};
        // Only shown starts afresh. The model still plays both outputs below, but its cells are
        // not compared again in this round. The first output is the full drawing, the second the
        // cost of the move alone.
        draw_list(c.from.first, c.from.bar);
        std::string ignored = present(false);
        draw_list(c.to.first, c.to.bar);
        std::string painted = present(false);
        EXPECT_LT(scrolled.size() * 2, painted.size()) << c.to.first << "\n" << scrolled;
        int moved = c.shift > 0 ? c.shift : -c.shift;
        // Allows two rows' worth of bytes for each row moved, plus 160 for the bar, the status row
        // and the sequences: 320 for one row and 640 for three, where the whole list is 21 * 80 =
        // 1680 cells.
        EXPECT_LT(scrolled.size(), static_cast<size_t>(moved * 2 * VIDEO_COLS + 160))
            << c.to.first << "\n"
            << scrolled;
    }
}

TEST_F(ScrollTest, NoScrollWhereNothingMovedOrEverythingChanged) {
    draw_list(0, 2);
    uint8_t before[VIDEO_BYTES];
    std::copy(cells, cells + VIDEO_BYTES, before);
    // The cells are compared with their own copy, and a shift of 0 means that no scroll was found.
    EXPECT_EQ(find_row_scroll(before, cells).shift, 0) << "unchanged";
    for (int i = 0; i < VIDEO_BYTES; i += 2) {
        cells[i] = static_cast<uint8_t>('A' + i % 26);
        // draw_list uses this attribute nowhere, so no old row can be found again on the new
        // screen.
        cells[i + 1] = 0x4F;
    }
    EXPECT_EQ(find_row_scroll(before, cells).shift, 0) << "a new screen";
}

} // namespace
