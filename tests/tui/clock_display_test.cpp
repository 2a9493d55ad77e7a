#include "platform/terminal/clock.h"
#include "settings/drives.h"
#include "settings/settings.h"
#include "support/headless_session.h"
#include "tui/clock_display.h"
#include "tui/screen.h"
#include "tui/screen_snapshot.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int CLOCK_COLUMN = 71;

int chained_ticks = 0;
void counting_handler() {
    ++chained_ticks;
}

// The clock runs over a counting handler, so the chaining shows, and is always taken out.
struct ClockTest : HeadlessSession {
    void SetUp() override {
        HeadlessSession::SetUp();
        chained_ticks = 0;
        set_tick_vector(counting_handler);
    }
    void TearDown() override {
        change_setting(&Settings::clock_active, true);
        remove_clock();
        HeadlessSession::TearDown();
    }

    static void blank_clock_cells() {
        for (int column = 71; column <= 78; ++column) {
            put_cell(column, 0, '?', 0x01);
        }
    }
    static bool clock_written() { return cell_char(71, 0) != '?'; }

    // The countdown lives on between installations; run ticks until the next update so
    // that a test starts right after one. Returns the ticks it took.
    static int run_to_next_update() {
        blank_clock_cells();
        int ticks = 0;
        while (!clock_written() && ticks < 20) {
            headless_run_ticks(1);
            ++ticks;
        }
        return ticks;
    }
};

TEST(FormatClock, TicksToHoursMinutesSeconds) {
    struct Case {
        uint32_t ticks;
        const char* text;
    };
    const Case cases[] = {
        {0, "00:00.00"},       {18, "00:00.00"},    // 18 ticks are 0.989 s
        {19, "00:00.01"},      {1092, "00:00.59"},  // a minute is 1092.375 ticks
        {1093, "00:01.00"},    {65543, "01:00.00"}, // 1092.375 x 60 = 65542.5
        {786520, "12:00.00"},  {1571928, "23:59.00"},
        {1573039, "24:00.01"}, // the last ticks of the day can read 24
    };
    for (const Case& c : cases) {
        char text[9] = "xxxxxxxx";
        format_clock(c.ticks, text);
        EXPECT_STREQ(text, c.text) << c.ticks << " ticks";
    }
}

TEST_F(ClockTest, ShowsTheTimeEveryNinthTickAndChains) {
    change_setting(&Settings::clock_active, true);
    install_clock();
    int first = run_to_next_update();
    EXPECT_GE(first, 1);
    EXPECT_LE(first, 9);
    EXPECT_EQ(chained_ticks, first);

    // Now in step: the update lands on the ninth tick, at noon.
    headless_set_ticks(786520 - 9);
    blank_clock_cells();
    headless_run_ticks(8);
    expect_screen({{0, std::string(CLOCK_COLUMN, ' ') + "????????"}});
    headless_run_ticks(1);
    // Only the eight cells are written.
    expect_screen({{0, std::string(CLOCK_COLUMN, ' ') + "12:00.00"}, {1, ""}});
    EXPECT_EQ(chained_ticks, first + 9);

    headless_set_ticks(1573040 - 1 - 9);
    blank_clock_cells();
    headless_run_ticks(9);
    expect_screen({{0, std::string(CLOCK_COLUMN, ' ') + "24:00.01"}});
    EXPECT_EQ(run_to_next_update(), 9);
    EXPECT_EQ(chained_ticks, first + 27);

    remove_clock();
    EXPECT_EQ(get_tick_vector(), &counting_handler);
    blank_clock_cells();
    headless_run_ticks(20);
    EXPECT_FALSE(clock_written());
    EXPECT_EQ(chained_ticks, first + 47);
}

TEST_F(ClockTest, KeepsTheColoursOfItsFirstInstallation) {
    change_setting(&Settings::clock_active, true);
    install_clock();
    run_to_next_update();
    uint8_t attribute = cell_attr(71, 0);
    for (int column = 71; column <= 78; ++column) {
        EXPECT_EQ(cell_attr(column, 0), attribute);
    }
    remove_clock();
    set_ui_attr(UiAttr::BAR, static_cast<uint8_t>(attribute ^ 0x77));
    install_clock();
    run_to_next_update();
    EXPECT_EQ(cell_attr(71, 0), attribute);
    EXPECT_EQ(cell_attr(78, 0), attribute);
}

TEST_F(ClockTest, DoesNothingWhenSwitchedOff) {
    change_setting(&Settings::clock_active, false);
    install_clock();
    EXPECT_EQ(get_tick_vector(), &counting_handler);
    ScreenBytes before = screen_bytes();
    headless_run_ticks(30);
    EXPECT_TRUE(screen_bytes() == before);
    EXPECT_EQ(chained_ticks, 30);

    // Installed while on, then switched off: remove_clock leaves it in place.
    change_setting(&Settings::clock_active, true);
    install_clock();
    change_setting(&Settings::clock_active, false);
    remove_clock();
    EXPECT_NE(get_tick_vector(), &counting_handler);
    change_setting(&Settings::clock_active, true);
    remove_clock();
    EXPECT_EQ(get_tick_vector(), &counting_handler);
}

TEST_F(ClockTest, ReinstallingChainsToTheHandlerFoundThen) {
    change_setting(&Settings::clock_active, true);
    install_clock();
    install_clock(); // a second hook must not make the clock its own predecessor
    run_to_next_update();
    int before = chained_ticks;
    headless_run_ticks(9);
    EXPECT_EQ(chained_ticks, before + 9);
    remove_clock();
    EXPECT_EQ(get_tick_vector(), &counting_handler);
}

} // namespace
