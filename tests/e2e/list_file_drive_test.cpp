// F7 to a drive that cannot take the list file, in the real terminal: Cancel leaves the list
// as it was and working, Repeat once the drive is ready writes the file.
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace {

const char* const MENU_SHOWN = "Show the list of all registered diskettes";
const char* const DISK_LIST_SHOWN = "ENTER Disk list";
const char* const FILE_LIST_SHOWN = "ENTER List archive";

// Waits until the whole screen is `expected` again (or a few seconds pass).
bool wait_for_screen(const TmuxSession& tmux, const std::string& expected) {
    // Polls because the terminal redraws some time after a key is sent. The full text has to
    // match, so a leftover piece of a dialog or a lost row fails just as a wrong screen does.
    return poll_until([&] { return tmux.screen() == expected; }, 5000);
}

struct Case {
    // Compared with "write-protected" in the test body; another value takes the branch where the
    // image does not exist at first. It also becomes part of the test name.
    const char* drive;         // how drive A: fails
    bool from_file_list;       // F7 in the file list opened from the disk list
    const char* question;      // the critical-error dialog
    const char* second_row;    // the F8 question once Down has moved to the second row
    const char* report_marker; // a text of the report written by Repeat
};

// googletest finds this by argument-dependent lookup and prints it for a failing parameter, in
// place of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.drive
         << (c.from_file_list ? " drive from the file list" : " drive from the disk list");
}

class ListFileToFailingDrive : public ::testing::TestWithParam<Case> {};

TEST_P(ListFileToFailingDrive, CancelLeavesTheListWorkingAndRepeatWritesTheFile) {
    const Case& c = GetParam();
    ScratchHome scratch;
    const std::string& home = scratch.path;
    // Two captures of the same screen could not be equal with a running clock in them, and this
    // test compares whole screens.
    write_file(home + "QM_CNFG.CFG", settings_without_clock());
    // Both files belong to 0001, the first row of the disk list, so Enter there opens a file list
    // that also has a second row for Down to reach.
    write_file(home + "QM_DISKS.DAT", disk_record("0001", 1440, 362496, "Tools") +
                                          disk_record("0002", 720, 1024, "Games"));
    write_file(home + "QM_FILES.DAT",
               file_record("README.TXT", 28, "0001") + file_record("NOTES.DOC", 30, "0001"));
    const std::string image = home + "a.img";
    const bool write_protected = std::string(c.drive) == "write-protected";
    if (write_protected) {
        make_floppy(image, {});
        run_tool("chmod a-w " + shell_quote(image));
    }
    // In the missing case the variable names a file that does not exist yet; creating it later
    // under the same path is what makes the drive ready.
    TmuxSession tmux(home, "TAMSOLIN_MOUSE=0 TAMSOLIN_DRIVE_A=" + shell_quote(image));
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    const std::string menu = tmux.screen();

    // ASSERT_TRUE returns without a value, so these lambdas have to return void.
    auto open_list = [&] {
        tmux.keys("l");
        ASSERT_TRUE(tmux.wait_for(DISK_LIST_SHOWN)) << tmux.screen();
        if (c.from_file_list) {
            tmux.keys("Enter");
            ASSERT_TRUE(tmux.wait_for(FILE_LIST_SHOWN)) << tmux.screen();
        }
    };
    auto ask_for_list_file = [&] {
        tmux.keys("F7");
        ASSERT_TRUE(tmux.wait_for("Enter filename")) << tmux.screen();
        tmux.type("A:\\LIST.TXT");
        ASSERT_TRUE(tmux.wait_for("A:\\LIST.TXT")) << tmux.screen();
        tmux.keys("Enter");
        ASSERT_TRUE(tmux.wait_for(c.question)) << tmux.screen();
    };

    open_list();
    // The reference for Cancel and, after the list is opened a second time, for Repeat. It stays
    // valid because the delete question in between is answered with n.
    const std::string list = tmux.screen();
    ask_for_list_file();
    tmux.keys("c");
    ASSERT_TRUE(wait_for_screen(tmux, list)) << "the list as it was\n" << tmux.screen();

    // Taken with colours and before the key, since moving the bar may change no text at all.
    std::string on_first = tmux.screen_with_colours();
    tmux.keys("Down");
    ASSERT_TRUE(tmux.wait_changed(on_first)) << tmux.screen();
    // The question names the record under the bar, which proves that Down reached the second row
    // after Cancel.
    tmux.keys("F8");
    ASSERT_TRUE(tmux.wait_for(c.second_row)) << "Down moved\n" << tmux.screen();
    tmux.keys("n");
    ASSERT_TRUE(tmux.wait_gone(c.second_row)) << tmux.screen();
    tmux.keys("Escape");
    // The file list lies on top of the disk list, so it takes one more Escape to reach the menu.
    if (c.from_file_list) {
        ASSERT_TRUE(tmux.wait_for(DISK_LIST_SHOWN)) << tmux.screen();
        tmux.keys("Escape");
    }
    EXPECT_TRUE(wait_for_screen(tmux, menu)) << "the menu as before the list\n" << tmux.screen();

    open_list();
    ask_for_list_file();
    // The drive is mended while the error dialog is still open, so that r retries the same write
    // instead of starting a new one.
    if (write_protected) {
        run_tool("chmod u+w " + shell_quote(image));
    } else {
        make_floppy(image, {});
    }
    tmux.keys("r");
    ASSERT_TRUE(wait_for_screen(tmux, list)) << "written, the list back\n" << tmux.screen();
    // mtype reads the file straight out of the image, independently of the program under test.
    std::string written = run_tool("mtype -i " + shell_quote(image) + " ::LIST.TXT");
    EXPECT_NE(written.find(c.report_marker), std::string::npos) << written;

    tmux.keys("F10");
    ASSERT_TRUE(tmux.wait_for("Are you sure ?")) << tmux.screen();
    tmux.keys("y");
    EXPECT_EQ(tmux.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    FromBothLists, ListFileToFailingDrive,
    ::testing::Values(Case{"write-protected", false, "Disk A: is write protected !",
                           "Delete disk 0002 from database ?", "Disk list"},
                      Case{"missing", false, "Drive A: is not ready !",
                           "Delete disk 0002 from database ?", "Disk list"},
                      Case{"write-protected", true, "Disk A: is write protected !",
                           "Delete file NOTES.DOC from database ?", "Files on disk  0001"},
                      Case{"missing", true, "Drive A: is not ready !",
                           "Delete file NOTES.DOC from database ?", "Files on disk  0001"}),
    [](const ::testing::TestParamInfo<Case>& param_info) {
        // Test names may hold just letters, digits and underscores, so "write-protected" turns
        // into "writeprotected". The suffix keeps the two uses of each drive state apart, as in
        // writeprotectedFromFileList.
        std::string name = param_info.param.drive;
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name + (param_info.param.from_file_list ? "FromFileList" : "FromDiskList");
    });

} // namespace
