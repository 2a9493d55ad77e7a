#include "platform/terminal/video.h"
#include "settings/drives.h"
#include "settings/settings.h"
#include "support/headless_session.h"
#include "tui/screen.h"
#include "tui/window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct ScreenTest : ::testing::Test {
    void SetUp() override {
        video_open_headless();
        replace_settings(DEFAULT_SETTINGS);
        set_window(0, 0, 79, 24);
        goto_xy(0, 0);
    }
    void TearDown() override { video_close_headless(); }
};

TEST_F(ScreenTest, PolishLettersFollowTheScreenCodePage) {
    struct Case {
        int code_page;
        uint8_t capital_l;
        uint8_t small_l;
    };
    // The same two internal bytes, 0x83 and 0x8C, are written each time. Page 0 falls back to
    // plain letters, page 1 shows the bytes as they are, and pages 2 and 3 translate them.
    const Case cases[] = {{0, 'L', 'l'}, {1, 0x83, 0x8C}, {2, 0x9C, 0x92}, {3, 0x9D, 0x88}};
    for (const Case& c : cases) {
        change_setting(&Settings::screen_code_page, static_cast<int16_t>(c.code_page));
        // Writing moves the cursor, so without this the second case would land in columns 2 and 3.
        goto_xy(0, 0);
        put_text("\x83\x8C", 0x07);
        EXPECT_EQ(cell_char(0, 0), c.capital_l) << "code page " << c.code_page;
        EXPECT_EQ(cell_char(1, 0), c.small_l) << "code page " << c.code_page;
    }
}

TEST_F(ScreenTest, InputTablesInvertTheOutputTables) {
    // Page 0 is left out because it has no inverse: a letter shown as a plain L cannot be told
    // from a real L.
    for (int page = 2; page <= 3; ++page) {
        const uint8_t* out = output_table(page);
        const uint8_t* in = input_table(page);
        for (int internal = 0x80; internal <= 0x91; ++internal) {
            EXPECT_EQ(in[out[internal]], internal) << "page " << page;
        }
    }
    // Typing a Mazovia a-ogonek stores the internal byte; under DHN the same byte is S-acute.
    char typed[2] = {'\x86', 0};
    change_setting(&Settings::screen_code_page, 2);
    to_internal_code(typed);
    EXPECT_EQ(static_cast<uint8_t>(typed[0]), 0x89);
    // The conversion works in place and has already turned the byte into 0x89, so it is set again
    // for the second page.
    typed[0] = '\x86';
    change_setting(&Settings::screen_code_page, 1);
    to_internal_code(typed);
    EXPECT_EQ(static_cast<uint8_t>(typed[0]), 0x86);
}

TEST_F(ScreenTest, PutTextShowsTheToggleByteAndPutRepeatZeroWritesNothing) {
    goto_xy(5, 2);
    // The literal is split because b is a hexadecimal digit and would become part of the escape.
    // Here the toggle byte takes a cell like any character: three cells from column 5 leave the
    // cursor at 8.
    EXPECT_EQ(put_text("a\x14"
                       "b",
                       0x1E),
              3);
    EXPECT_EQ(cell_char(6, 2), 0x14);
    EXPECT_EQ(where_x(), 8);
    put_repeat("x", 0x07, 0);
    EXPECT_EQ(where_x(), 8);
    EXPECT_EQ(cell_char(8, 2), ' ');
}

TEST_F(ScreenTest, FramesOfTheSmallestWindowAreCornersOnly) {
    set_window(10, 5, 12, 7);
    draw_frame(FRAME_SINGLE, 0x07);
    EXPECT_EQ(HeadlessSession::row_picture(5, 10, 3), "┌─┐");
    EXPECT_EQ(HeadlessSession::row_picture(6, 10, 3), "│ │");
    EXPECT_EQ(HeadlessSession::row_picture(7, 10, 3), "└─┘");
    // With two columns and two rows no side piece fits between the corners.
    set_window(20, 5, 21, 6);
    draw_frame(FRAME_DOUBLE, 0x07);
    EXPECT_EQ(HeadlessSession::row_picture(5, 20, 2), "╔╗");
    EXPECT_EQ(HeadlessSession::row_picture(6, 20, 2), "╚╝");
}

TEST_F(ScreenTest, KeyHelpSwitchesAttributesAndGivesTheRowBack) {
    put_cell(3, 24, 'Q', 0x42);
    uint8_t* saved = put_key_help("Press \x14<Enter>\x14 now", 0x0F, 0x70);
    HeadlessSession::expect_screen({{24, "Press <Enter> now"}});
    EXPECT_EQ(cell_attr(0, 24), 0x70);
    EXPECT_EQ(cell_attr(6, 24), 0x0F);
    EXPECT_EQ(cell_attr(14, 24), 0x70);
    EXPECT_EQ(cell_attr(79, 24), 0x70);
    set_window(0, 24, 79, 24);
    close_box(saved);
    EXPECT_EQ(cell_char(3, 24), 'Q');
    EXPECT_EQ(cell_attr(3, 24), 0x42);
}

TEST_F(ScreenTest, WindowsGiveBackTheirCellsByteForByte) {
    for (int i = 0; i < VIDEO_BYTES; ++i) {
        // Successive bytes differ by 7, so the values repeat only after 256 bytes and a shifted
        // copy does not look like the original.
        video_memory()[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    uint8_t before[VIDEO_BYTES];
    std::memcpy(before, video_memory(), VIDEO_BYTES);

    set_window(5, 5, 30, 12);
    uint8_t* first = open_box(' ', 0x17);
    set_window(20, 8, 50, 15);
    uint8_t* second = open_box('#', 0x4F);
    // The second box saved what the first had drawn in the overlap, columns 20 to 30 of rows 8 to
    // 12, so it has to go first for the original cells to come back.
    close_box(second);
    set_window(5, 5, 30, 12);
    close_box(first);
    EXPECT_EQ(std::memcmp(before, video_memory(), VIDEO_BYTES), 0);

    // Closed in the order of opening, the overlap keeps the first window's fill.
    set_window(5, 5, 30, 12);
    first = open_box(' ', 0x17);
    set_window(20, 8, 50, 15);
    second = open_box('#', 0x4F);
    set_window(5, 5, 30, 12);
    close_box(first);
    set_window(20, 8, 50, 15);
    close_box(second);
    // Cell 25,10 lies in the overlap: closing the first box restored it, then the second put back
    // its own save, the blank with 0x17. Cell 40,14 was covered by the second box alone and is
    // original again.
    EXPECT_EQ(cell_char(25, 10), ' ');
    EXPECT_EQ(cell_attr(25, 10), 0x17);
    EXPECT_EQ(cell_char(40, 14), before[(14 * 80 + 40) * 2]);
}

TEST_F(ScreenTest, ScreenSaveRestoresCellsCursorAndShape) {
    put_cell(0, 0, 'Z', 0x1F);
    video_set_cursor(12, 7);
    video_set_cursor_shape(0x0D0E);
    uint8_t* saved = save_screen();
    ASSERT_NE(saved, nullptr);
    int column = 0;
    int row = 0;
    video_get_cursor(column, row);
    // Saving also parks the cursor on row 25, one below the last visible row 24, so it is out of
    // sight until the screen is restored.
    EXPECT_EQ(row, 25);
    put_cell(0, 0, 'Y', 0x07);
    video_set_cursor_shape(0x2000);
    restore_screen(saved);
    EXPECT_EQ(cell_char(0, 0), 'Z');
    video_get_cursor(column, row);
    EXPECT_EQ(column, 12);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(video_get_cursor_shape(), 0x0D0E);
}

} // namespace
