#include "maint/maint_session.h"

#include "catalog/records.h"
#include "maint/disk_sort.h"
#include "maint/optimize.h"
#include "platform/system.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Ids = std::vector<std::string>;

// The least block, one record in memory, so the on-disk passes do all the work.
constexpr uint32_t ONE_RECORD_BLOCK = 1;

struct DiskSortTest : MaintSession {
    // Files named after their place in the file, so their order shows.
    void add_files(const Ids& ids) {
        for (size_t i = 0; i < ids.size(); ++i) {
            add_file(("F" + std::to_string(i)).c_str(), ids[i].c_str(), 1, 0, "");
        }
    }
    // "disk:name" of every file record.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const std::string& record : records_of("QM_FILES.DAT", FILE_RECORD_SIZE)) {
            out.push_back(std::string(record.c_str() + FILE_DISK_ID) + ":" +
                          (record.c_str() + FILE_NAME));
        }
        return out;
    }
    // What a stable sort by disk ID gives.
    std::vector<std::string> stably_sorted(std::vector<std::string> rows) const {
        std::stable_sort(rows.begin(), rows.end(), [](const std::string& a, const std::string& b) {
            return a.substr(0, a.find(':')) < b.substr(0, b.find(':'));
        });
        return rows;
    }
};

TEST_F(DiskSortTest, DisksComeOutInKeyOrderInMemoryAndOnDisk) {
    for (uint32_t block : {SORT_BLOCK_SIZE, ONE_RECORD_BLOCK}) {
        write_home_file("QM_DISKS.DAT", "");
        for (const char* id : {"10", "9", "A2", "2", "AB", "A10", "0"}) {
            add_disk(id, 1440, 0, id);
        }
        ASSERT_TRUE(sort_on_disk("QM_DISKS.DAT", DISK_RECORD_SIZE, DISK_ID, block));
        EXPECT_EQ(disk_ids(), (Ids{"2", "9", "10", "0", "AB", "A2", "A10"})) << block;
        EXPECT_TRUE(stray_files().empty());
    }
}

// Runs E | A G I | G: the first and third meet in work file A without a step down, so a
// merge that went by the keys alone would put the second G before the first.
TEST_F(DiskSortTest, FilesOfOneDiskKeepTheirOrderWhereRunsOfAWorkFileJoin) {
    add_files({"E", "A", "G", "I", "G"});
    ASSERT_TRUE(sort_on_disk("QM_FILES.DAT", FILE_RECORD_SIZE, FILE_DISK_ID, ONE_RECORD_BLOCK));
    EXPECT_EQ(files(), (Ids{"A:F1", "E:F0", "G:F2", "G:F4", "I:F3"}));
}

TEST_F(DiskSortTest, ScatteredFilesOfManyDisksKeepTheirOrderWhateverTheBlock) {
    Ids ids;
    uint32_t state = 7;
    for (int i = 0; i < 600; ++i) {
        state = state * 1103515245u + 12345u;
        ids.push_back(std::string(1, static_cast<char>('A' + (state >> 16) % 9)));
    }
    add_files(ids);
    std::vector<std::string> expected = stably_sorted(files());
    std::string original = read_home_file("QM_FILES.DAT");
    for (uint32_t block : {ONE_RECORD_BLOCK, 20u * 145u, SORT_BLOCK_SIZE}) {
        write_home_file("QM_FILES.DAT", original);
        ASSERT_TRUE(sort_on_disk("QM_FILES.DAT", FILE_RECORD_SIZE, FILE_DISK_ID, block));
        EXPECT_EQ(files(), expected) << "block " << block;
        EXPECT_TRUE(stray_files().empty());
    }
}

TEST_F(DiskSortTest, AFileInOrderStaysByteForByteTheSame) {
    add_files({"A", "A", "B", "C", "C", "D"});
    std::string before = read_home_file("QM_FILES.DAT");
    ASSERT_TRUE(sort_on_disk("QM_FILES.DAT", FILE_RECORD_SIZE, FILE_DISK_ID, ONE_RECORD_BLOCK));
    EXPECT_EQ(read_home_file("QM_FILES.DAT"), before);
    EXPECT_TRUE(stray_files().empty());
}

TEST_F(DiskSortTest, NoRoomForThreeTimesTheLengthAnEmptyFileAndAPartialRecord) {
    add_files({"B", "A"});
    std::string before = read_home_file("QM_FILES.DAT");
    uint64_t three_times = 3 * before.size();
    EXPECT_EQ(sort_file(home.c_str(), "QM_FILES.DAT", FILE_RECORD_SIZE, FILE_DISK_ID, three_times),
              0);
    EXPECT_EQ(read_home_file("QM_FILES.DAT"), before);

    write_home_file("QM_FILES.DAT", before + std::string(10, 'x'));
    expect_dialog("Disk operation error !");
    EXPECT_EQ(sort_file(home.c_str(), "QM_FILES.DAT", FILE_RECORD_SIZE, FILE_DISK_ID, UINT64_MAX),
              0);
    EXPECT_EQ(read_home_file("QM_FILES.DAT"), before + std::string(10, 'x'));

    write_home_file("QM_FILES.DAT", "");
    EXPECT_NE(sort_file(home.c_str(), "QM_FILES.DAT", FILE_RECORD_SIZE, FILE_DISK_ID, 0), 0);
    EXPECT_EQ(keys_left(), 0);
    EXPECT_TRUE(stray_files().empty());

    write_home_file("QM_FILES.DAT", before);
    EXPECT_NE(
        sort_file(home.c_str(), "QM_FILES.DAT", FILE_RECORD_SIZE, FILE_DISK_ID, three_times + 1),
        0);
    EXPECT_EQ(file_disk_ids(), (Ids{"A", "B"}));
}

TEST_F(DiskSortTest, ShortMemoryIsReportedAndLeavesTheFile) {
    add_files({"B", "A"});
    std::string before = read_home_file("QM_FILES.DAT");
    set_memory_budget(1000);
    expect_dialog("Not enough memory for this option !");
    EXPECT_EQ(sort_file(home.c_str(), "QM_FILES.DAT", FILE_RECORD_SIZE, FILE_DISK_ID, UINT64_MAX),
              0);
    set_memory_budget(-1);
    EXPECT_EQ(read_home_file("QM_FILES.DAT"), before);
    EXPECT_EQ(keys_left(), 0);
}

} // namespace
