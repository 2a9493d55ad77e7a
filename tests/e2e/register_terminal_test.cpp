// New disk in the real terminal, on FAT images made and checked by dosfstools and mtools.
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace {

// These tests register diskette images through the New disk dialogs in a tmux terminal and then
// check the result from outside the program. The image at drives/A serves as the diskette in drive
// A:. After the program has quit, the sizes of the data files tell how many records were written,
// and mtools and fsck inspect the image itself. The last test runs the program under strace and
// counts the sectors it read, to keep repeated looks at the drive from turning into repeated
// reads.
const char* const MENU_SHOWN = "Show the list of all registered diskettes";
const char* const HINTS_SHOWN = "F3 Execute    F10 Quit"; // dialogs hide them while open

// The ID is typed in lower case and comes back as B7 in the dialogs, the lists and the marker's
// name.
TEST(NewDiskInTerminal, RegistersAnImageThatListAndItsFileListThenShow) {
    ScratchHome scratch;
    const std::string& home = scratch.path;
    std::string image = home + "drives/A";
    make_floppy(image, {"README.TXT", "GAME.EXE", "SUB/NOTES.DOC"});
    TmuxSession tmux(home, "TAMSOLIN_MOUSE=0");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();

    ASSERT_NO_FATAL_FAILURE(start_new_disk(tmux, "b7"));
    ASSERT_TRUE(tmux.wait_for("Comment for disk B7")) << tmux.screen();
    tmux.type("Games and notes");
    ASSERT_TRUE(tmux.wait_for("Games and notes")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("Disk B7 has been successfuly registered.")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for(HINTS_SHOWN)) << tmux.screen();
    // The hint on row 24 belongs to the selected menu item, so it tells which item the menu
    // reopened on.
    EXPECT_NE(tmux.line(24).find("Enter a new diskette to the database"), std::string::npos)
        << "the Disk menu is open again on New disk\n"
        << tmux.screen();

    tmux.keys("M-o");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    tmux.keys("l");
    ASSERT_TRUE(tmux.wait_for(" ENTER Disk list")) << tmux.screen();
    // The row is kept for later, because the free space it shows is compared with the image once
    // the program has quit.
    std::string disk_row = tmux.line(4);
    EXPECT_EQ(tmux.line(5).find("Games"), std::string::npos) << "one disk only";

    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for(" ENTER List archive")) << tmux.screen();
    std::string files = tmux.screen();
    // Names are shown in lower case and padded to eight columns before the extension, and sizes
    // are right-aligned in nine. The file from the SUB folder is listed like those in the root.
    for (const char* row : {"\u2502readme  .txt\u2502  B7\u2502       28\u2502",
                            "\u2502game    .exe\u2502  B7\u2502       28\u2502",
                            "\u2502notes   .doc\u2502  B7\u2502       28\u2502"}) {
        EXPECT_NE(files.find(row), std::string::npos) << row << "\n" << files;
    }
    // The marker file is VRQB7, which this list would show in lower case.
    EXPECT_EQ(files.find("vrq"), std::string::npos) << "the marker is not catalogued\n" << files;
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for(" ENTER Disk list")) << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    ASSERT_NO_FATAL_FAILURE(quit(tmux));

    char expected_row[128];
    std::snprintf(expected_row, sizeof expected_row,
                  "\u2502  B7\u2502 1.44 MB\u2502%9lu\u2502Games and notes   ",
                  floppy_free_bytes(image));
    // A result of 0 means that the row begins with the expected text; whatever follows the comment
    // column is not compared.
    EXPECT_EQ(disk_row.find(expected_row), 0u) << expected_row << "\n" << disk_row;
    std::string attributes = run_tool("mattrib -i " + shell_quote(image) + " ::/VRQB7");
    // The marker must carry the system, hidden and read-only attributes.
    EXPECT_NE(attributes.find("SHR"), std::string::npos) << attributes;
    std::string report;
    EXPECT_TRUE(fsck_clean(image, &report)) << report;
    EXPECT_EQ(read_file(home + "QM_DISKS.DAT").size(), 68u);
    // Three records of 133 bytes, so neither the SUB folder nor the marker got one.
    EXPECT_EQ(read_file(home + "QM_FILES.DAT").size(), 3u * 133u);
}

TEST(NewDiskInTerminal, AWriteProtectedImageIsGivenUpWithEscAndRetriedOnceWritable) {
    ScratchHome scratch;
    const std::string& home = scratch.path;
    std::string image = home + "drives/A";
    make_floppy(image, {"LETTER.TXT"});
    // The copy is taken before the first attempt, so that a single changed byte would show.
    std::string untouched = read_file(image);
    chmod(image.c_str(), 0444);
    TmuxSession tmux(home, "TAMSOLIN_MOUSE=0");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();

    ASSERT_NO_FATAL_FAILURE(start_new_disk(tmux, "W1"));
    ASSERT_TRUE(tmux.wait_for(" Disk A: is write-protected ! ")) << tmux.screen();
    std::string question = tmux.screen();
    EXPECT_NE(question.find("Retry"), std::string::npos) << question;
    EXPECT_NE(question.find("Abort"), std::string::npos) << question;
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for(HINTS_SHOWN)) << tmux.screen();
    EXPECT_EQ(tmux.screen().find("write-protected"), std::string::npos) << tmux.screen();
    EXPECT_EQ(tmux.screen().find("Comment for disk"), std::string::npos) << tmux.screen();
    // Giving up at the question must leave no record behind, neither of the disk nor of its file.
    EXPECT_EQ(read_file(home + "QM_FILES.DAT"), "");
    EXPECT_EQ(read_file(home + "QM_DISKS.DAT"), "");
    // Comparing inside EXPECT_TRUE keeps a failure from printing two whole diskette images, as
    // EXPECT_EQ would.
    EXPECT_TRUE(read_file(image) == untouched) << "nothing written to the diskette";

    ASSERT_NO_FATAL_FAILURE(start_new_disk(tmux, "W1"));
    ASSERT_TRUE(tmux.wait_for(" Disk A: is write-protected ! ")) << tmux.screen();
    // The image becomes writable while the question is still open, so Retry has to try the
    // diskette again and not repeat its earlier answer.
    chmod(image.c_str(), 0644);
    tmux.keys("r");
    ASSERT_TRUE(tmux.wait_for("Comment for disk W1")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("Disk W1 has been successfuly registered.")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for(HINTS_SHOWN)) << tmux.screen();
    ASSERT_NO_FATAL_FAILURE(quit(tmux));

    // One record in each file: the attempt that was given up added nothing to the second one.
    EXPECT_EQ(read_file(home + "QM_FILES.DAT").size(), 133u);
    EXPECT_EQ(read_file(home + "QM_DISKS.DAT").size(), 68u);
    run_tool("mattrib -i " + shell_quote(image) + " ::/VRQW1");
    std::string report;
    EXPECT_TRUE(fsck_clean(image, &report)) << report;
}

// Sector reads of the image as strace saw them: every 512-byte sector of each pread64 of a
// descriptor on `image`.
std::vector<uint64_t> image_sector_reads(const std::string& log, const std::string& image) {
    std::vector<uint64_t> sectors;
    std::istringstream lines(read_file(log));
    std::string line;
    constexpr uint64_t SECTOR = 512;
    while (std::getline(lines, line)) {
        size_t call = line.find("pread64(");
        // The search runs from the end because the buffer text that strace prints may itself
        // contain ") = ".
        size_t result = line.rfind(") = ");
        if (call == std::string::npos || result == std::string::npos ||
            line.find("<" + image + ">") == std::string::npos) {
            continue;
        }
        std::string arguments = line.substr(0, result);
        // Offset and length are the last two arguments, so they are found from the right, past any
        // commas in the buffer text. For a line ending in "1024, 4096) = 1024" the offset is 4096
        // and the length 1024; stoull stops at the comma behind the length.
        size_t last_comma = arguments.rfind(", ");
        size_t length_comma = arguments.rfind(", ", last_comma - 1);
        uint64_t offset = std::stoull(arguments.substr(last_comma + 2));
        uint64_t length = std::stoull(arguments.substr(length_comma + 2));
        // A read of 1024 bytes at 4096 adds sectors 8 and 9. The requested length counts, not the
        // returned one, and a sector read twice is added twice.
        for (uint64_t at = 0; at < length; at += SECTOR) {
            sectors.push_back((offset + at) / SECTOR);
        }
    }
    return sectors;
}

// A 20 MB FAT16 image of 237 entries: each sector the scan needs is read about once,
// however many times the drive is looked at on the way.
TEST(NewDiskInTerminal, ANewDiskReadsEachSectorOfTheImageAboutOnce) {
    ScratchHome scratch;
    const std::string& home = scratch.path;
    std::string image = home + "drives/A";
    std::filesystem::create_directories(home + "drives");
    // mkfs.fat takes the size in blocks of 1024 bytes, so 20480 makes 20 MB.
    run_tool("mkfs.fat -C -F 16 -n MEDIUM " + shell_quote(image) + " 20480 >/dev/null");
    std::string tree = home + "tree/";
    // Three folders of 75 files and nine files in the root give 234 files, and the folders
    // themselves bring the entries to 237.
    for (int folder = 0; folder < 3; ++folder) {
        std::string dir = tree + "DIR" + std::to_string(folder) + "/";
        std::filesystem::create_directories(dir);
        for (int file = 0; file < 75; ++file) {
            write_file(dir + "F" + std::to_string(file) + ".TXT", std::string(100 + file, 'x'));
        }
    }
    for (int file = 0; file < 9; ++file) {
        write_file(tree + "ROOT" + std::to_string(file) + ".DOC", "root file");
    }
    // The star stays outside the quotes so that the shell expands it, and -s copies the folders
    // with their contents.
    run_tool("mcopy -s -i " + shell_quote(image) + " " + shell_quote(tree) + "* ::");
    // The string given to the session ends in a strace command, which makes the program start
    // under the tracer. With -y each descriptor is printed with its path, which image_sector_reads
    // needs to pick out the image.
    std::string log = home + "strace.log";
    // The leak checker of a sanitizer build cannot run under a tracer.
    TmuxSession tmux(
        home, "TAMSOLIN_MOUSE=0 ASAN_OPTIONS=detect_leaks=0 strace -f -qq -y -e trace=pread64 -o " +
                  shell_quote(log));
    // Tracing slows the program down, so the waits that depend on its start and on the scan get a
    // longer limit.
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN, 15000)) << tmux.screen();
    ASSERT_NO_FATAL_FAILURE(start_new_disk(tmux, "S1"));
    ASSERT_TRUE(tmux.wait_for("Comment for disk S1", 15000)) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("Disk S1 has been successfuly registered.", 15000)) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for(HINTS_SHOWN)) << tmux.screen();
    // The program has to end before the log is read, so that the log is complete.
    ASSERT_NO_FATAL_FAILURE(quit(tmux));
    EXPECT_EQ(read_file(home + "QM_FILES.DAT").size(), 234u * 133u) << "the files registered";

    std::vector<uint64_t> reads = image_sector_reads(log, image);
    std::set<uint64_t> distinct(reads.begin(), reads.end());
    // With an empty log the ratio below would hold as 0 <= 0, so a minimum number of sectors is
    // required first.
    ASSERT_GT(distinct.size(), 20u) << read_file(log).substr(0, 2000);
    // Whole numbers express a limit of 1.2 reads per sector: 100 different sectors allow 120
    // reads.
    EXPECT_LE(reads.size() * 10, distinct.size() * 12)
        << reads.size() << " sector reads of " << distinct.size() << " sectors";
}

} // namespace
