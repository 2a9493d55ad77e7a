/*
 * Runs the real program in a tmux session, sends it keys, resizes or signals, and judges it by the
 * screen text, the exit code and the files it leaves. Each test starts with its own home folder
 * and waits for a known text before the next key, because the program draws on its own time. The
 * helpers at the top turn UTF-8 lines into code points, so that a position in a string is a column
 * on the screen. Apart from the signal test, the tests end with F10 and y and expect exit code 0.
 */
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <utility>

namespace {

// The code points of a line, so that columns can be compared one by one.
std::u32string columns(const std::string& utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        auto byte = static_cast<unsigned char>(utf8[i]);
        // The lead byte tells the length, and the mask keeps its payload bits: 0x1F, 0x0F or 0x07
        // for 2, 3 or 4 bytes. For the box line E2 94 82 the length is 3, the lead gives 2, and
        // adding six bits twice gives 0x94 and then 0x2502.
        int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t code = length == 1 ? byte : byte & (0x7F >> length);
        // The second condition stops at the end of the text when the last character is cut short.
        for (int k = 1; k < length && i + k < utf8.size(); ++k) {
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        out += code;
        i += static_cast<size_t>(length);
    }
    return out;
}

// HH:MM.SS
bool looks_like_clock(const std::string& text) {
    // A 9 stands for any digit, other characters for themselves: "12:05.33" fits, " 2:05.33" does
    // not. Ranges are not checked.
    const char* shape = "99:99.99";
    if (text.size() != 8) {
        return false;
    }
    for (size_t i = 0; i < 8; ++i) {
        bool digit = text[i] >= '0' && text[i] <= '9';
        if (shape[i] == '9' ? !digit : text[i] != shape[i]) {
            return false;
        }
    }
    return true;
}

// Puts one character out for each column, '?' for a non-ASCII one, so positions stay comparable.
// The result is shorter than `count` when the line ends early.
std::string ascii_columns(const std::string& utf8, size_t from, size_t count) {
    std::u32string line = columns(utf8);
    std::string out;
    for (size_t i = from; i < from + count && i < line.size(); ++i) {
        out += line[i] < 0x80 ? static_cast<char>(line[i]) : '?';
    }
    return out;
}

TEST(MenuInTerminal, ShowsTheMenuRunsTheClockAsksBeforeQuittingAndGivesTheTerminalBack) {
    std::string home = make_home();
    TmuxSession tmux(home, "TAMSOLIN_MOUSE=0");
    ASSERT_TRUE(tmux.wait_for("Show the list of all registered diskettes")) << tmux.screen();
    std::string screen = tmux.screen();
    EXPECT_NE(tmux.line(0).find("System"), std::string::npos);
    EXPECT_NE(tmux.line(0).find("Options"), std::string::npos);
    EXPECT_EQ(tmux.line(0).find("Mouse"), std::string::npos) << "no mouse, four menus";
    // Cut by code points, since the box line takes three bytes and a byte offset would split it.
    EXPECT_EQ(columns(tmux.line(23)).substr(0, 11), U"Drive A:  \u2502");
    EXPECT_NE(tmux.line(23).find("F3 Execute    F10 Quit"), std::string::npos);
    EXPECT_EQ(columns(tmux.line(23)).substr(72, 7), U"\u25C4READY\u25BA");

    auto clock_text = [&] { return ascii_columns(tmux.line(0), 71, 8); };
    std::string first;
    // The assignment inside the condition keeps the last text read, both for the failure message
    // and as the value the next poll must see change.
    EXPECT_TRUE(poll_until([&] { return looks_like_clock(first = clock_text()); }, 2000)) << first;
    EXPECT_TRUE(poll_until([&] { return clock_text() != first; }, 3000)) << "the clock ticks";

    // The hint waited for after Right was already on the screen at the start, so this menu has to
    // be seen first for that wait to mean anything.
    tmux.keys("M-d");
    EXPECT_TRUE(tmux.wait_for("Update the data about diskette in the database")) << tmux.screen();
    tmux.keys("Right");
    EXPECT_TRUE(tmux.wait_for("Show the list of all registered diskettes")) << tmux.screen();

    tmux.keys("F10");
    ASSERT_TRUE(tmux.wait_for("Are you sure ?")) << tmux.screen();
    std::u32string box_row = columns(tmux.line(11));
    // The frame stands in columns 29 and 52, which leaves 22 columns inside; the question's first
    // letter is in column 33.
    EXPECT_EQ(box_row[29], U'\u2551');
    EXPECT_EQ(box_row[52], U'\u2551');
    EXPECT_EQ(ascii_columns(tmux.line(11), 31, 17), "  Are you sure ? ");
    tmux.keys("n");
    EXPECT_TRUE(tmux.wait_gone("Are you sure ?")) << tmux.screen();
    EXPECT_TRUE(tmux.wait_for("Show the list of all registered diskettes"));
    EXPECT_EQ(tmux.screen().find("Are you sure ?"), std::string::npos);
    // -1 means that no exit was seen within the 300 ms.
    EXPECT_EQ(tmux.wait_exit(300), -1) << "still running after No";

    tmux.keys("F10");
    ASSERT_TRUE(tmux.wait_for("Are you sure ?"));
    tmux.keys("y");
    EXPECT_EQ(tmux.wait_exit(), 0);
    // The text from before the start has to be back and the menu bar gone.
    screen = tmux.screen();
    EXPECT_NE(screen.find("BEFORE-MARKER"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Options"), std::string::npos) << screen;
    std::string config = read_file(home + "QM_CNFG.CFG");
    EXPECT_EQ(config.size(), 32u);
    EXPECT_EQ(config.substr(0, 9), "VRQ-cfg##");
    remove_home(home);
}

TEST(MenuInTerminal, ADamagedSettingsFileIsReportedAndEscGoesOn) {
    std::string home = make_home();
    // One byte less than the 32 of a saved file, and without the "VRQ-cfg##" at its head.
    write_file(home + "QM_CNFG.CFG", std::string(31, 'x'));
    TmuxSession tmux(home, "TAMSOLIN_MOUSE=0");
    ASSERT_TRUE(tmux.wait_for("The configuration file is destroyed. Hit Esc.")) << tmux.screen();
    tmux.keys("Escape");
    EXPECT_TRUE(tmux.wait_gone("The configuration file is destroyed.")) << tmux.screen();
    EXPECT_TRUE(tmux.wait_for("Show the list of all registered diskettes")) << tmux.screen();
    tmux.keys("F10");
    ASSERT_TRUE(tmux.wait_for("Are you sure ?")) << tmux.screen();
    tmux.keys("y");
    EXPECT_EQ(tmux.wait_exit(), 0);
    remove_home(home);
}

TEST(MenuInTerminal, ASmallTerminalAsksToBeEnlargedAndTheMenuComesBackWhenItIs) {
    std::string home = make_home();
    TmuxSession tmux(home, "TAMSOLIN_MOUSE=0", 60, 20);
    EXPECT_TRUE(tmux.wait_for("enlarge")) << tmux.screen();
    // No key is sent: the new size alone has to bring the menu.
    tmux.resize(80, 25);
    EXPECT_TRUE(tmux.wait_for("Show the list of all registered diskettes")) << tmux.screen();
    tmux.keys("F10");
    ASSERT_TRUE(tmux.wait_for("Are you sure ?")) << tmux.screen();
    tmux.keys("y");
    EXPECT_EQ(tmux.wait_exit(), 0);
    remove_home(home);
}

// While only the request to enlarge shows, keys do nothing: F8 and y pressed then neither
// delete the disk nor open a question that waits for the enlarged screen.
TEST(MenuInTerminal, KeysPressedWhileTheTerminalIsTooSmallAreDropped) {
    ScratchHome scratch;
    const std::string& home = scratch.path;
    write_file(home + "QM_CNFG.CFG", settings_without_clock());
    write_file(home + "QM_DISKS.DAT", disk_record("AB", 1440, 362496, "Letters"));
    write_file(home + "QM_FILES.DAT", file_record("README.TXT", 28, "AB"));
    // Kept to prove byte for byte that neither data file is touched.
    std::string disks = read_file(home + "QM_DISKS.DAT");
    std::string files = read_file(home + "QM_FILES.DAT");
    TmuxSession tmux(home, "TAMSOLIN_MOUSE=0");
    ASSERT_TRUE(tmux.wait_for("Show the list of all registered diskettes")) << tmux.screen();
    tmux.keys("l");
    ASSERT_TRUE(tmux.wait_for("Letters")) << tmux.screen();

    tmux.resize(70, 20);
    ASSERT_TRUE(tmux.wait_for("Please enlarge the terminal to 80 x 25 (it is 70 x 20)"))
        << tmux.screen();
    // Had the list taken these keys, F8 and y would have deleted disk AB, and Escape alone would
    // have left the list that must be back after the resize.
    tmux.keys("F8");
    tmux.keys("y");
    tmux.keys("Escape");
    // Long enough for the program to have read the keys; nothing may show for them.
    EXPECT_FALSE(tmux.wait_gone("Please enlarge", 500)) << tmux.screen();
    tmux.resize(80, 25);
    ASSERT_TRUE(tmux.wait_for("Letters")) << tmux.screen();
    // A question opened late would appear only after the redraw, so its absence is watched for 300
    // ms.
    EXPECT_FALSE(tmux.wait_for("from database ?", 300)) << tmux.screen();
    EXPECT_EQ(read_file(home + "QM_DISKS.DAT"), disks);
    EXPECT_EQ(read_file(home + "QM_FILES.DAT"), files);

    // The list takes keys again once it can be seen.
    tmux.keys("F8");
    // Shows that F8 does raise the question here, which gives the absence checked above its
    // weight.
    ASSERT_TRUE(tmux.wait_for("Delete disk AB from database ?")) << tmux.screen();
    tmux.keys("n");
    ASSERT_TRUE(tmux.wait_gone("Delete disk AB from database ?")) << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for("Show the list of all registered diskettes")) << tmux.screen();
    tmux.keys("F10");
    ASSERT_TRUE(tmux.wait_for("Are you sure ?")) << tmux.screen();
    tmux.keys("y");
    EXPECT_EQ(tmux.wait_exit(), 0);
    EXPECT_EQ(read_file(home + "QM_DISKS.DAT"), disks);
}

// The program ends with the signal itself, after the terminal is given back.
TEST(MenuInTerminal, SignalsThatEndTheProgramGiveTheTerminalBack) {
    // The name goes to signal_program, the number into the expected exit code.
    const std::pair<const char*, int> signals[] = {
        {"TERM", SIGTERM}, {"HUP", SIGHUP},   {"QUIT", SIGQUIT}, {"XCPU", SIGXCPU},
        {"XFSZ", SIGXFSZ}, {"SYS", SIGSYS},   {"TRAP", SIGTRAP}, {"USR1", SIGUSR1},
        {"ALRM", SIGALRM}, {"PIPE", SIGPIPE}, {"PROF", SIGPROF}};
    for (const auto& [signal, number] : signals) {
        // The signal ends the program, so each round needs a new session.
        std::string home = make_home();
        TmuxSession tmux(home, "TAMSOLIN_MOUSE=0");
        ASSERT_TRUE(tmux.wait_for("Show the list of all registered diskettes")) << tmux.screen();
        tmux.signal_program(signal);
        // A shell reports death by a signal as 128 plus its number, 143 for SIGTERM (15). A
        // handler that cleaned up and left with an ordinary code such as 0 would fail here.
        EXPECT_EQ(tmux.wait_exit(), 128 + number) << signal << tmux.screen();
        EXPECT_TRUE(tmux.wait_for("BEFORE-MARKER")) << signal << tmux.screen();
        EXPECT_EQ(tmux.screen().find("Options"), std::string::npos) << signal << tmux.screen();
        remove_home(home);
    }
}

} // namespace
