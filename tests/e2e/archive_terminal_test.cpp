// Looking inside a ZIP on a registered FAT image from the file list, in the real terminal.
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

// Help text of a main menu item; seeing it means the menu is open and ready for a key.
const char* const MENU_SHOWN = "Show the list of all registered diskettes";
const char* const HINTS_SHOWN = "F3 Execute    F10 Quit"; // dialogs hide them while open
const char* const FILE_LIST_SHOWN = " ENTER List archive";
const char* const LISTING_SHOWN = "  Packed ";
// The member lines of the listing start on screen row 5, right after the column titles.
constexpr int FIRST_MEMBER_ROW = 5;

// One member line of `unzip -v`: "Length Method Size Cmpr YYYY-MM-DD HH:MM CRC Name".
struct UnzipMember {
    std::string name;
    long long packed;
    long long normal;
    std::string date; // as the listing writes it: MM-DD-YY
};

// Takes the expected values from unzip itself, in archive order. Names are read up to the first
// blank, so members must have names without blanks.
std::vector<UnzipMember> unzip_members(const std::string& archive) {
    std::vector<UnzipMember> members;
    std::istringstream lines(run_tool("unzip -v " + shell_quote(archive)));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string length, method, size, ratio, date, time, crc, name;
        // Lines that are not members drop out here. The archive line and the totals have too few
        // words, and the title line has "Date" where ten characters are needed. The dashed rule
        // passes both date tests, so only the digit test on the length rejects it.
        if (!(words >> length >> method >> size >> ratio >> date >> time >> crc >> name) ||
            date.size() != 10 || date[4] != '-' ||
            length.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // Turns 1994-03-15 into 03-15-94.
        members.push_back({name, std::stoll(size), std::stoll(length),
                           date.substr(5, 2) + "-" + date.substr(8, 2) + "-" + date.substr(2, 2)});
    }
    return members;
}

// The member line between the frame's sides: 8+3 name, both sizes right-aligned in 9, the
// whole percent saved (rounded down, "???" when nothing was), the date.
std::string expected_line(const UnzipMember& m) {
    // "notes.txt" becomes "notes   .txt" and "longername.text" becomes "longerna.tex", both 12
    // wide. Without a dot, substr takes the whole name.
    size_t dot = m.name.find('.');
    std::string base = m.name.substr(0, dot).substr(0, 8);
    base.resize(8, ' ');
    std::string name = base;
    if (dot != std::string::npos) {
        name += "." + m.name.substr(dot + 1, 3);
    }
    name.resize(12, ' ');
    auto right = [](const std::string& text, size_t width) {
        return std::string(width - text.size(), ' ') + text;
    };
    // An empty member is divided by 1 instead of 0. 250 bytes packed from 1000 give 100 - 25 = 75.
    long long saved = 100 - m.packed * 100 / (m.normal == 0 ? 1 : m.normal);
    std::string ratio = saved >= 0 && saved <= 99 ? std::to_string(saved) + "%" : "???";
    return "\u2502" + name + "\u2502" + right(std::to_string(m.packed), 9) + "\u2502" +
           right(std::to_string(m.normal), 9) + "\u2502" + right(ratio, 3) + "\u2502" + m.date +
           "\u2502";
}

TEST(ArchiveInTerminal, EnterOnAZipOfTheDisketteListsItsMembersAndEscGivesTheListBack) {
    ScratchHome scratch;
    const std::string& home = scratch.path;
    // A running clock would change the screen between the two snapshots that are compared at the
    // end.
    write_file(home + "QM_CNFG.CFG", settings_without_clock());
    std::string image = home + "drives/A";
    make_floppy(image, {"README.TXT"});

    // Text that packs part of the way, bytes that do not pack, and a name longer than 8+3.
    std::string folder = home + "zip-source/";
    std::filesystem::create_directories(folder);
    std::string notes;
    for (int i = 0; i < 200; ++i) {
        notes += "note " + std::to_string(i * 7919 % 1000) + " on the diskette\n";
    }
    write_file(folder + "notes.txt", notes);
    std::string noise;
    // A fixed seed and wrapping 32-bit arithmetic give the same bytes on each run; the top byte of
    // each state is used.
    uint32_t state = 2024;
    for (int i = 0; i < 2000; ++i) {
        state = state * 1103515245u + 12345u;
        noise += static_cast<char>(state >> 24);
    }
    write_file(folder + "noise.bin", noise);
    write_file(folder + "longername.text", "hi\n");
    std::string archive = folder + "pack.zip";
    // Zipping from inside the folder stores bare names, and the fixed time gives every member the
    // date 03-15-94.
    run_tool("cd " + shell_quote(folder) +
             " && touch -d '1994-03-15 12:00' notes.txt noise.bin longername.text" +
             " && zip -q -X pack.zip notes.txt noise.bin longername.text");
    run_tool("mmd -i " + shell_quote(image) + " ::/SUB");
    run_tool("mcopy -i " + shell_quote(image) + " " + shell_quote(archive) + " ::/SUB/PACK.ZIP");
    std::vector<UnzipMember> members = unzip_members(archive);
    // The row checks below rely on three members, the long name being the third.
    ASSERT_EQ(members.size(), 3u);

    TmuxSession tmux(home, "TAMSOLIN_MOUSE=0");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    // An ASSERT inside a helper only leaves the helper; this wrapper ends the test too.
    ASSERT_NO_FATAL_FAILURE(start_new_disk(tmux, "Z1"));
    ASSERT_TRUE(tmux.wait_for("Comment for disk Z1")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("Disk Z1 has been successfuly registered.")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for(HINTS_SHOWN)) << tmux.screen();

    tmux.keys("M-o");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    tmux.keys("a");
    ASSERT_TRUE(tmux.wait_for(FILE_LIST_SHOWN)) << tmux.screen();
    ASSERT_TRUE(tmux.wait_for("pack    .zip")) << tmux.screen();
    // Rows above 4 are not searched, and 0 stands for not found.
    int zip_row = 0;
    for (int row = 4; row < 24 && zip_row == 0; ++row) {
        zip_row = tmux.line(row).find("pack    .zip") != std::string::npos ? row : 0;
    }
    ASSERT_NE(zip_row, 0) << tmux.screen();
    // The cursor starts on row 4, so a ZIP on row 6 takes two presses. Waiting for the screen to
    // change after each one keeps the presses from running ahead of the program.
    for (int row = 4; row < zip_row; ++row) {
        std::string before = tmux.screen_with_colours();
        tmux.keys("Down");
        ASSERT_TRUE(tmux.wait_changed(before)) << tmux.screen();
    }
    // Taken with the cursor already on the ZIP, since that is the state Esc has to bring back.
    std::string file_list = tmux.screen_with_colours();

    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("Insert disk Z1 for drive A:")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for(LISTING_SHOWN)) << tmux.screen();
    for (size_t i = 0; i < members.size(); ++i) {
        int row = FIRST_MEMBER_ROW + static_cast<int>(i);
        EXPECT_NE(tmux.line(row).find(expected_line(members[i])), std::string::npos)
            << expected_line(members[i]) << "\n"
            << tmux.screen();
    }
    // Checked against a fixed text as well, so a mistake in expected_line cannot hide a wrongly
    // cut name.
    EXPECT_NE(tmux.line(FIRST_MEMBER_ROW + 2).find("longerna.tex"), std::string::npos)
        << tmux.screen();
    // Blank columns of 12, 9, 9 and 3 cells: name, both sizes and percent.
    EXPECT_NE(tmux.line(FIRST_MEMBER_ROW + 3)
                  .find("\u2502            \u2502         \u2502         \u2502   \u2502"),
              std::string::npos)
        << "the line after the last member is blank\n"
        << tmux.screen();

    tmux.keys("Escape");
    // Cursor and colours included, every cell of the file list comes back.
    EXPECT_TRUE(poll_until([&] { return tmux.screen_with_colours() == file_list; }, 5000))
        << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for("Show the list of all files in the database")) << tmux.screen();
    ASSERT_NO_FATAL_FAILURE(quit(tmux));
}

} // namespace
