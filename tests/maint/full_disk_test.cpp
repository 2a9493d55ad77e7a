// Optimize and Sort on a really small file system (a tmpfs mounted over the program
// directory, so only when the tests run as root): the free space measured is the real one,
// and a full disk in the middle of a copy or a pass leaves every file as it was.
#include "maint/maint_session.h"

#include "catalog/records.h"
#include "maint/optimize.h"
#include "platform/disk/dos/dos_files.h"
#include "support/record_builders.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace {

using Ids = std::vector<std::string>;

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
        then([] {
            EXPECT_NE(row_text(11).find("Disk operation error ! The disk is full."),
                      std::string::npos)
                << row_text(11);
        });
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

// Two layouts of three runs, nearly all the records in the second, which goes to work file
// B: in Z | B ... B | A the second merge writes the result; in 2 | 1 B ... B | A the first
// merge finds one run, which is copied once more. Room for just over three times the file
// must be enough, so no pass may keep a stale work file beside the ones it writes.
TEST_F(FullDiskTest, RoomForThreeTimesTheFileIsEnoughForEveryPass) {
    constexpr int DISKS = 30000;
    constexpr uint64_t MARGIN = 16 * 1024;
    constexpr uint64_t PAGE = 4096;
    constexpr uint64_t ROOMY = 64ull << 20;
    struct Layout {
        const char* first;
        const char* second;
        const char* last;
        Ids front; // the first IDs after sorting
    };
    const Layout layouts[] = {{"Z", "", "A", {"A", "B"}}, {"2", "1", "A", {"1", "2", "A", "B"}}};
    write_home_file("QM_FILES.DAT", "");
    for (const Layout& layout : layouts) {
        std::string disks = disk_bytes({.id = layout.first});
        int middle = DISKS - 2;
        if (layout.second[0]) {
            disks += disk_bytes({.id = layout.second});
            --middle;
        }
        for (int i = 0; i < middle; ++i) {
            disks += disk_bytes({.id = "B"});
        }
        disks += disk_bytes({.id = layout.last});
        write_home_file("QM_DISKS.DAT", "");
        ASSERT_EQ(mount("tmpfs", home.c_str(), "tmpfs", MS_REMOUNT,
                        ("size=" + std::to_string(ROOMY)).c_str()),
                  0);
        write_home_file("QM_DISKS.DAT", disks);
        uint64_t free_bytes = 0;
        ASSERT_EQ(dos_get_free_bytes(home.c_str(), free_bytes), DOS_OK);
        uint64_t size = (ROOMY - free_bytes + 3 * disks.size() + MARGIN + PAGE - 1) / PAGE * PAGE;
        ASSERT_EQ(mount("tmpfs", home.c_str(), "tmpfs", MS_REMOUNT,
                        ("size=" + std::to_string(size)).c_str()),
                  0);
        ASSERT_EQ(dos_get_free_bytes(home.c_str(), free_bytes), DOS_OK);
        ASSERT_GT(free_bytes, 3 * disks.size());
        ASSERT_LE(free_bytes, 3 * disks.size() + MARGIN + PAGE);

        ASSERT_TRUE(sort_on_disk("QM_DISKS.DAT", DISK_RECORD_SIZE, DISK_ID, 1, free_bytes))
            << layout.first;
        Ids ids = disk_ids();
        ASSERT_EQ(ids.size(), size_t{DISKS});
        EXPECT_EQ(Ids(ids.begin(), ids.begin() + static_cast<long>(layout.front.size())),
                  layout.front);
        EXPECT_EQ(ids.back(), layout.first[0] == 'Z' ? "Z" : "B");
        EXPECT_TRUE(stray_files().empty());
    }
}

} // namespace
