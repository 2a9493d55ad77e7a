// Find files by filename in the real terminal, on a catalogue where one disk has an index
// of its archive members: the members that match come after the files, marked in the
// Comment column with their archive, and Enter on one lists its archive.
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const char* const MENU_SHOWN = "Show the list of all registered diskettes";
const char* const PATTERN_ASKED = " Enter search pattern ";
const char* const LISTING_SHOWN = "  Packed ";
const char* const MEMBER_MARK = "in archive PACK.ZIP, \\SUB\\";

// The screen rows (of the list's page, 4 to 21) that hold `text`.
std::vector<int> rows_with(const TmuxSession& tmux, const std::string& text) {
    std::vector<int> rows;
    for (int row = 4; row < 22; ++row) {
        if (tmux.line(row).find(text) != std::string::npos) {
            rows.push_back(row);
        }
    }
    return rows;
}

TEST(FindMembersInTerminal, MembersOfIndexedDisksFollowTheFilesAndEnterListsTheirArchive) {
    ScratchHome scratch;
    const std::string& home = scratch.path;
    write_file(home + "QM_CNFG.CFG", settings_without_clock());
    std::filesystem::create_directories(home + "images");
    std::filesystem::create_directories(home + "drives");
    std::string folder = home + "zip-source/";
    std::filesystem::create_directories(folder);
    write_file(folder + "readme.txt", "inside the archive\n");
    write_file(folder + "setup.exe", "another member\n");
    run_tool("cd " + shell_quote(folder) + " && zip -q -X pack.zip readme.txt setup.exe");
    // The same archive on two disks: only the one registered with its index offers members.
    std::string indexed = home + "images/indexed.img";
    std::string plain = home + "images/plain.img";
    for (const std::string& image : {indexed, plain}) {
        make_floppy(image, {"README.TXT"});
        run_tool("mmd -i " + shell_quote(image) + " ::/SUB");
        run_tool("mcopy -i " + shell_quote(image) + " " + shell_quote(folder + "pack.zip") +
                 " ::/SUB/PACK.ZIP");
    }
    std::string verb = "TAMSOLIN_HOME=" + shell_quote(home) + " " + TAMSOLIN_BINARY;
    run_tool(verb + " register --archives --no-marker Z1 " + shell_quote(indexed));
    run_tool(verb + " register --no-marker Z2 " + shell_quote(plain));
    std::filesystem::create_symlink(indexed, home + "drives/A");

    TmuxSession tmux(home, "TAMSOLIN_MOUSE=0");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    tmux.keys("M-o");
    ASSERT_TRUE(tmux.wait_for(" Find files ")) << tmux.screen();
    tmux.keys("f");
    ASSERT_TRUE(tmux.wait_for(" By filename ")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for(PATTERN_ASKED)) << tmux.screen();
    tmux.keys("README.TXT");
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for(MEMBER_MARK)) << tmux.screen();

    // Both disks' files, then the one member of Z1's archive that the pattern takes.
    std::vector<int> files = rows_with(tmux, "readme  .txt");
    ASSERT_EQ(files.size(), 3u) << tmux.screen();
    std::vector<int> members = rows_with(tmux, MEMBER_MARK);
    ASSERT_EQ(members, std::vector<int>{files.back()}) << tmux.screen();
    EXPECT_NE(tmux.line(members[0]).find("Z1"), std::string::npos) << tmux.screen();
    EXPECT_TRUE(rows_with(tmux, "setup").empty()) << tmux.screen();

    for (int row = files.front(); row < members[0]; ++row) {
        std::string before = tmux.screen_with_colours();
        tmux.keys("Down");
        ASSERT_TRUE(tmux.wait_changed(before)) << tmux.screen();
    }
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("Insert disk Z1 for drive A:")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for(LISTING_SHOWN)) << tmux.screen();
    EXPECT_FALSE(rows_with(tmux, "setup   .exe").empty()) << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for(MEMBER_MARK)) << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for("Find files in the database")) << tmux.screen();
    ASSERT_NO_FATAL_FAILURE(quit(tmux));
}

} // namespace
