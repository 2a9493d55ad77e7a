// Optimize and Sort on a really small file system (a tmpfs mounted over the program
// directory, so only when the tests run as root): the free space measured is the real one,
// and a full disk in the middle of a copy or a pass leaves every file as it was.
#include "maint/maint_session.h"

#include "catalog/records.h"
#include "maint/optimize.h"
#include "platform/dos_files.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const char* const SORT_QUESTION = "Sort list of files ? (possibly long time !)";
constexpr int FILES = 600; // 79 800 bytes, more than is left of 128 KB
const char* const MOUNT_OPTIONS = "size=128k";

struct FullDiskTest : MaintSession {
    bool mounted = false;

    void SetUp() override {
        MaintSession::SetUp();
        if (geteuid() != 0 || mount("tmpfs", home.c_str(), "tmpfs", 0, MOUNT_OPTIONS) != 0) {
            GTEST_SKIP() << "needs root to mount a small tmpfs";
        }
        mounted = true;
        for (const char* name : {"QM_DISKS.DAT", "QM_FILES.DAT", "QM_PROGS.DAT"}) {
            write_home_file(name, "");
        }
        for (int i = 0; i < FILES; ++i) {
            add_file("F", std::to_string(FILES - i).c_str(), 1, 0, "");
        }
    }
    void TearDown() override {
        if (mounted) {
            umount2(home.c_str(), MNT_DETACH);
        }
        MaintSession::TearDown();
    }
    static void expect_disk_error() {
        then([] { EXPECT_NE(row_text(11).find("Disk operation error !"), std::string::npos); });
        key(KEY_ENTER);
    }
};

TEST_F(FullDiskTest, TheRealFreeSpaceRefusesTheCopy) {
    std::string files = read_home_file("QM_FILES.DAT");
    expect_dialog("Cannot optimize QM_FILES.DAT .");
    expect_dialog("Sorting and optimizing completed.");
    expect_dialog(SORT_QUESTION, KEY_ESC);
    expect_dialog("Cannot sort QM_FILES.DAT.");
    optimize_database();
    EXPECT_EQ(keys_left(), 0);
    EXPECT_EQ(read_home_file("QM_FILES.DAT"), files);
    EXPECT_TRUE(stray_files().empty());
}

TEST_F(FullDiskTest, ADiskThatFillsUpMidwayLeavesTheFileAsItWas) {
    std::string files = read_home_file("QM_FILES.DAT");
    set_free_bytes_for_tests(1LL << 40); // as if there were room
    expect_disk_error();
    expect_dialog("Cannot optimize QM_FILES.DAT .");
    expect_dialog("Sorting and optimizing completed.");
    expect_dialog(SORT_QUESTION, KEY_ESC);
    expect_disk_error();
    expect_dialog("Cannot sort QM_FILES.DAT.");
    optimize_database();
    EXPECT_EQ(keys_left(), 0);
    EXPECT_EQ(read_home_file("QM_FILES.DAT"), files);
    EXPECT_TRUE(stray_files().empty());
}

} // namespace
