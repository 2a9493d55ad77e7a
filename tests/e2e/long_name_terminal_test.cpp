// The long name of the file under a file list's cursor on the key-help line, in the real
// terminal, for a VFAT diskette made by mtools from host files with long names: the line
// shows the folder and the name in long names while the cursor stands on such a file, and
// the keys, as they always were, on a file without one.
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const char* const MENU_SHOWN = "Show the list of all registered diskettes";
// Row 24 as the pane gives it, without the blanks at its end.
const char* const KEY_HELP = " F5 Comment      F6 Print      F7 To file      F8 Delete     "
                             "ENTER List archive";

// The page row (screen rows 4 to 21) that holds `text`; -1 when none does.
int row_with(const TmuxSession& tmux, const std::string& text) {
    for (int row = 4; row < 22; ++row) {
        if (tmux.line(row).find(text) != std::string::npos) {
            return row;
        }
    }
    return -1;
}

TEST(LongNameInTerminal, TheKeyHelpLineShowsTheLongNameOfTheFileUnderTheCursor) {
    ScratchHome scratch;
    const std::string& home = scratch.path;
    write_file(home + "QM_CNFG.CFG", settings_without_clock());
    std::string image = home + "images/vfat.img";
    std::filesystem::create_directories(home + "images");
    run_tool("mkfs.fat -C -F 12 " + shell_quote(image) + " 1440");
    std::string host = home + "host/";
    std::filesystem::create_directories(host);
    write_file(host + "README.TXT", "a short name only\n");
    write_file(host + "Wakacje nad morzem.jpeg", "a long name\n");
    run_tool("mcopy -i " + shell_quote(image) + " " + shell_quote(host + "README.TXT") + " ::/");
    run_tool("mmd -i " + shell_quote(image) + " " + shell_quote("::/Moje dokumenty"));
    run_tool("mcopy -i " + shell_quote(image) + " " +
             shell_quote(host + "Wakacje nad morzem.jpeg") + " " +
             shell_quote("::/Moje dokumenty/Wakacje nad morzem.jpeg"));
    std::string alias = run_tool("mdir -i " + shell_quote(image) + " -b " +
                                 shell_quote("::/Moje dokumenty/Wakacje nad morzem.jpeg"));
    ASSERT_NE(alias.find("Wakacje nad morzem.jpeg"), std::string::npos) << alias;
    std::string verb = "TAMSOLIN_HOME=" + shell_quote(home) + " " + TAMSOLIN_BINARY;
    run_tool(verb + " register --no-marker V1 " + shell_quote(image));

    TmuxSession tmux(home, "TAMSOLIN_MOUSE=0");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    tmux.keys("a");
    ASSERT_TRUE(tmux.wait_for("readme  .txt")) << tmux.screen();
    int plain = row_with(tmux, "readme  .txt");
    int named = row_with(tmux, "wakacj~1.jpe");
    ASSERT_GE(plain, 4) << tmux.screen();
    ASSERT_GE(named, 4) << tmux.screen();
    // The cursor starts on page row 0; each Down waits for the screen it leads to.
    int cursor = 4;
    auto cursor_to = [&](int row) {
        while (cursor < row) {
            std::string before = tmux.screen_with_colours();
            tmux.keys("Down");
            ASSERT_TRUE(tmux.wait_changed(before)) << tmux.screen();
            ++cursor;
        }
    };
    const std::string path = " \\Moje dokumenty\\Wakacje nad morzem.jpeg";
    for (int row : {std::min(plain, named), std::max(plain, named)}) {
        ASSERT_NO_FATAL_FAILURE(cursor_to(row));
        if (row == named) {
            ASSERT_TRUE(tmux.wait_for(path)) << tmux.screen();
            EXPECT_EQ(tmux.line(24), path) << tmux.screen();
        } else {
            ASSERT_TRUE(tmux.wait_for(KEY_HELP)) << tmux.screen();
            EXPECT_EQ(tmux.line(24), KEY_HELP) << tmux.screen();
        }
    }
    tmux.keys("Home");
    if (named == 4) {
        ASSERT_TRUE(tmux.wait_for(path)) << tmux.screen();
    } else {
        ASSERT_TRUE(tmux.wait_gone(path)) << tmux.screen();
        EXPECT_EQ(tmux.line(24), KEY_HELP) << tmux.screen();
    }
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_gone("readme  .txt")) << tmux.screen();
    EXPECT_EQ(tmux.line(24).find("Moje"), std::string::npos) << tmux.screen();
    ASSERT_NO_FATAL_FAILURE(quit(tmux));
}

} // namespace
