// A disk registered from a folder drive: its capacity and free space, as stored, as the
// disk list shows them and as the disk report prints them, for file systems from a
// diskette's size to far beyond what the record holds.
#include "browse/disk_list.h"
#include "browse/report_lines.h"
#include "catalog/change_journal.h"
#include "catalog/records.h"
#include "register/disk_store.h"
#include "register_session.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using HostFolderFigures = RegisterSession;

// A tmpfs of the given size, mounted for the lifetime of the object.
struct SizedFolder {
    std::string path;
    bool mounted = false;
    SizedFolder(const std::string& where, unsigned long long kilobytes) : path(where) {
        std::filesystem::create_directories(path);
        std::string command = "mount -t tmpfs -o size=" + std::to_string(kilobytes) + "k tmpfs '" +
                              path + "' 2>/dev/null";
        mounted = std::system(command.c_str()) == 0;
    }
    ~SizedFolder() {
        if (mounted) {
            std::system(("umount '" + path + "'").c_str());
        }
    }
    SizedFolder(const SizedFolder&) = delete;
    SizedFolder& operator=(const SizedFolder&) = delete;
};

TEST_F(HostFolderFigures, TrueWhereTheFieldsHoldThemCappedToFitEveryColumnBeyond) {
    struct Case {
        unsigned long long kilobytes; // the tmpfs, empty: all of it is free
        uint16_t capacity_kb;
        const char* type_cell;
        uint32_t free_bytes;
    };
    const Case cases[] = {
        {1440, 1440, " 1.44 MB", 1474560},
        {20480, 20480, " 20.4 MB", 20971520},
        // Past 65535 sectors, and past the largest capacity the record holds.
        {65536, 65535, " 65.5 MB", 67108864},
        {921600, 65535, " 65.5 MB", 943718400},
        // Free space past nine digits, and past the 2 GB a DOS call can tell.
        {1572864, 65535, " 65.5 MB", 999999999},
        {8ULL << 30, 65535, " 65.5 MB", 999999999},
    };
    for (const Case& c : cases) {
        write_home_file("QM_DISKS.DAT", "");
        SizedFolder folder(home + "folder", c.kilobytes);
        if (!folder.mounted) {
            GTEST_SKIP() << "mounting a tmpfs needs root";
        }
        link_drive_a(folder.path);
        keys("Folder\r");
        DiskRecord record = measure_disk_record("AB", "");
        ask_disk_comment(record);
        DiskReplacement change = describe_disk_entry("AB");
        begin_disk_replacement(change);
        commit_disk_replacement(change, record, [](const char*) {});

        std::vector<DiskRecord> disks = disk_records();
        ASSERT_EQ(disks.size(), 1u) << c.kilobytes;
        EXPECT_EQ(disks[0].capacity_kb, c.capacity_kb) << c.kilobytes;
        EXPECT_EQ(disks[0].free_bytes, c.free_bytes) << c.kilobytes;

        std::string type_cell;
        std::string free_cell;
        action([&] {
            type_cell = row_text(4, 6, 8);
            free_cell = row_text(4, 15, 9);
        });
        keys("\x1b");
        show_disk_list(DiskListMode::ALL, "");
        EXPECT_EQ(type_cell, c.type_cell) << c.kilobytes;
        char free_text[16];
        std::snprintf(free_text, sizeof free_text, "%9u", static_cast<unsigned>(c.free_bytes));
        EXPECT_EQ(free_cell, free_text) << c.kilobytes;

        char line[REPORT_LINE_SIZE];
        int length = disk_report_line(disks[0], line);
        std::string expected =
            std::string("  AB ") + c.type_cell + " " + free_text + "  Folder\r\n";
        EXPECT_EQ(std::string(line, static_cast<size_t>(length)), expected) << c.kilobytes;
        EXPECT_EQ(line[13], ' ') << "a blank parts Type from Free: " << c.kilobytes;
    }
    EXPECT_EQ(keys_left(), 0);
}

// A catalogue stored before the cap keeps the report's columns apart all the same.
TEST_F(HostFolderFigures, AnOldTenDigitFreeSpaceStillLeavesTheBlankBeforeIt) {
    DiskRecord old{};
    copy_text_field(old.disk_id, "AB", DISK_ID_SIZE);
    old.free_bytes = 2147450880;
    copy_text_field(old.comment, "Old", DISK_COMMENT_SIZE);
    char line[REPORT_LINE_SIZE];
    int length = disk_report_line(old, line);
    EXPECT_EQ(std::string(line, static_cast<size_t>(length)), "  AB   0   kB 999999999  Old\r\n");
}

} // namespace
