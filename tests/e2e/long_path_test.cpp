// Host paths far beyond the 80 characters of a DOS path: the program folder, the diskette
// image behind drive A:, the list file and the printer command.
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

const char* const MENU_SHOWN = "Show the list of all registered diskettes";
const char* const HINTS_SHOWN = "F3 Execute    F10 Quit"; // dialogs hide them while open
const char* const DISK_LIST_SHOWN = " ENTER Disk list";

// `base` followed by folders of 40 letters until the path has exactly `length` characters
// and ends with '/'.
std::string deep_folder(const std::string& base, size_t length) {
    // `length` must exceed the size of `base` by at least 2, as the subtraction is unsigned. Each
    // round adds 41 characters and leaves 2 to 42, enough for a last folder of at least one
    // letter. With a base of 20 and a length of 200, 180 are left, then 139, 98, 57 and 16, which
    // become 15 letters and the slash.
    std::string path = base;
    while (length - path.size() > 42) {
        path += std::string(40, 'd') + "/";
    }
    return path + std::string(length - path.size() - 1, 'd') + "/";
}

// What a file holds once it has stopped growing, waiting a few seconds at most.
std::string settled_file(const std::string& path) {
    // Settled means two equal reads in a row, 50 ms apart. An empty read does not count, so a
    // writer that has not begun yet is waited for; after 100 rounds the last text read is returned
    // as it is.
    std::string text;
    for (int waited = 0; waited < 5000; waited += 50) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::string now = read_file(path);
        if (!now.empty() && now == text) {
            break;
        }
        text = now;
    }
    return text;
}

TEST(LongPaths, TheFolderTheImageTheListFileAndThePrinterTakeTheirWholePaths) {
    ScratchHome scratch;
    std::string home = deep_folder(scratch.path + "home/", 200);
    ASSERT_EQ(home.size(), 200u);
    std::filesystem::create_directories(home + "drives");
    // The program does not start without QM_FILES.DAT, as the next test shows, so empty data files
    // are laid out beforehand.
    for (const char* name : {"QM_DISKS.DAT", "QM_FILES.DAT", "QM_PROGS.DAT"}) {
        write_file(home + name, "");
    }
    // 292 characters of folders and the 8 of "disk.img" make 300.
    std::string image = deep_folder(scratch.path + "images/", 292) + "disk.img";
    ASSERT_EQ(image.size(), 300u);
    make_floppy(image, {"README.TXT"});
    // The link itself has 208 characters and its target 300, so both the drive map and the image
    // behind it are long.
    std::filesystem::create_symlink(image, home + "drives/A");
    std::string printed = home + "printed.txt";
    // The printer is a shell command that gets the report on its standard input; here cat stores
    // it in a file. Quoting keeps the command, spaces and redirection included, one value for env.
    std::string env = "TAMSOLIN_MOUSE=0 TAMSOLIN_PRINTER=" + shell_quote("cat > " + printed);
    TmuxSession tmux(PaneCommand{"cd " + shell_quote(home) + " && env TAMSOLIN_HOME=" +
                                     shell_quote(home) + " " + env + " " TAMSOLIN_BINARY,
                                 home + "exit-code.txt"});
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();

    // A failed ASSERT inside a helper leaves just the helper; this wrapper ends the test as well.
    ASSERT_NO_FATAL_FAILURE(start_new_disk(tmux, "LP"));
    ASSERT_TRUE(tmux.wait_for("Comment for disk LP")) << tmux.screen();
    tmux.type("Far away");
    ASSERT_TRUE(tmux.wait_for("Far away")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("Disk LP has been successfuly registered.")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for(HINTS_SHOWN)) << tmux.screen();

    tmux.keys("M-o");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    tmux.keys("l");
    ASSERT_TRUE(tmux.wait_for(DISK_LIST_SHOWN)) << tmux.screen();
    EXPECT_NE(tmux.line(4).find("\u2502  LP\u2502 1.44 MB\u2502"), std::string::npos)
        << tmux.screen();
    tmux.keys("F7");
    ASSERT_TRUE(tmux.wait_for(" Enter filename ")) << tmux.screen();
    // Nothing is typed, so Enter accepts the name the dialog offers, and the report is then looked
    // for in disks.lst.
    tmux.keys("Enter");
    std::string report = settled_file(home + "disks.lst");
    EXPECT_NE(report.find("Disk list"), std::string::npos) << report;
    EXPECT_NE(report.find("  LP  1.44 MB"), std::string::npos) << report;
    EXPECT_NE(report.find("Far away"), std::string::npos) << report;

    ASSERT_TRUE(tmux.wait_for(DISK_LIST_SHOWN)) << tmux.screen();
    tmux.keys("F6");
    ASSERT_TRUE(tmux.wait_for("Print disk list ?")) << tmux.screen();
    tmux.keys("y");
    // The file report is the reference here, so its content is checked before this comparison.
    EXPECT_EQ(settled_file(printed), report) << "the printer gets the same report";

    ASSERT_TRUE(tmux.wait_for(DISK_LIST_SHOWN)) << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    tmux.keys("F10");
    ASSERT_TRUE(tmux.wait_for("Are you sure ?")) << tmux.screen();
    tmux.keys("y");
    EXPECT_EQ(tmux.wait_exit(), 0);
    EXPECT_EQ(read_file(home + "QM_DISKS.DAT").size(), 68u);
    EXPECT_EQ(read_file(home + "QM_FILES.DAT").size(), 133u);
    // Looks for the marker with the disk ID LP in the image itself, where registration had to
    // write it through the long path.
    run_tool("mattrib -i " + shell_quote(image) + " ::/VRQLP");
}

TEST(LongPaths, AMissingFileInALongFolderIsNamedWhole) {
    ScratchHome scratch;
    std::string home = deep_folder(scratch.path + "home/", 250);
    std::filesystem::create_directories(home);
    write_file(home + "QM_DISKS.DAT", "");
    write_file(home + "QM_PROGS.DAT", "");
    // QM_FILES.DAT is the one data file of the three left out, so it is the one to be named. The
    // complete output is compared, 275 characters with the newline, so a shortened path fails.
    RunResult result = run_program(home);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "Cannot find " + home + "QM_FILES.DAT\n");
}

} // namespace
