/*
 * Checks how monochrome display, mouse use and scrolling regions are decided from terminal
 * environment values. Each test runs a table through one function that takes the values as
 * arguments, so the process environment is not touched. A null pointer stands for an unset
 * variable and "" for one set to nothing; the failure text prints a substitute for null, which
 * keeps the two apart.
 */
#include "platform/terminal/terminal_caps.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalCaps, MonochromeFromTheEnvironment) {
    struct Case {
        const char* term;
        const char* colorterm;
        const char* no_color;
        bool monochrome;
    };
    // A non-empty no_color ("1" and "yes" alike) wins even over colorterm, while an empty one
    // counts as unset. For vt100, colorterm turns the answer from monochrome to colour.
    const Case cases[] = {
        {"xterm-256color", nullptr, nullptr, false}, {"xterm", nullptr, nullptr, false},
        {"screen", nullptr, nullptr, false},         {"tmux-256color", nullptr, nullptr, false},
        {"linux", nullptr, nullptr, false},          {"rxvt-unicode", nullptr, nullptr, false},
        {"xterm-256color", nullptr, "1", true},      {"xterm-256color", "truecolor", "yes", true},
        {"xterm-256color", nullptr, "", false},      {"dumb", nullptr, nullptr, true},
        {nullptr, nullptr, nullptr, true},           {"", nullptr, nullptr, true},
        {"xterm-mono", nullptr, nullptr, true},      {"linux-m", nullptr, nullptr, true},
        {"vt100", nullptr, nullptr, true},           {"vt220", nullptr, nullptr, true},
        {"vt100", "truecolor", nullptr, false},      {"vt220-color", nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(terminal_env_monochrome(c.term, c.colorterm, c.no_color), c.monochrome)
            << (c.term ? c.term : "(unset)") << " / " << (c.colorterm ? c.colorterm : "-") << " / "
            << (c.no_color ? c.no_color : "-");
    }
}

TEST(TerminalCaps, MouseFromTheEnvironment) {
    struct Case {
        const char* term;
        const char* tamsolin_mouse;
        bool usable;
    };
    // "0" turns the mouse off, but an empty value does not. "linux" is refused and "linux-m"
    // accepted, so that name must match as a whole.
    const Case cases[] = {
        {"xterm-256color", nullptr, true},
        {"screen", "1", true},
        {"xterm", "", true},
        {"xterm", "0", false},
        {"dumb", nullptr, false},
        {"linux", nullptr, false},
        {nullptr, nullptr, false},
        {"linux-m", nullptr, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(terminal_env_mouse(c.term, c.tamsolin_mouse), c.usable)
            << (c.term ? c.term : "(unset)") << " / "
            << (c.tamsolin_mouse ? c.tamsolin_mouse : "-");
    }
}

TEST(TerminalCaps, ScrollingRegionsFromTheTerminalName) {
    struct Case {
        const char* term;
        bool scrolls;
    };
    // A known name has to end there or go on with "-" or ".", as in "screen.xterm-256color".
    // "xtermish" and "stv52" merely begin like xterm and st, so they do not count.
    const Case cases[] = {
        {"xterm", true},
        {"xterm-256color", true},
        {"linux", true},
        {"screen", true},
        {"screen.xterm-256color", true},
        {"tmux-256color", true},
        {"rxvt-unicode", true},
        {"vt102", true},
        {"vt220", true},
        {"st-256color", true},
        {"vt100", false},
        {"ansi", false},
        {"dumb", false},
        {"", false},
        {nullptr, false},
        {"xtermish", false},
        {"stv52", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(terminal_env_scroll(c.term), c.scrolls) << (c.term ? c.term : "(unset)");
    }
}

} // namespace
