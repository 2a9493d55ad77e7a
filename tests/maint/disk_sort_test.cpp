#include "maint/maint_session.h"

#include "catalog/records.h"
#include "maint/disk_sort.h"
#include "maint/key_order.h"
#include "maint/optimize.h"
#include "platform/host/system.h"
#include "support/record_builders.h"

#include <algorithm>
#include <random>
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

// Many small files of keys that order by number and by text, in random, sorted, reversed
// and few-run arrangements, sorted through blocks of one, two, three and five records and
// all in memory: each comes out as a stable sort by compare_keys puts it.
TEST_F(DiskSortTest, RandomSmallFilesComeOutAsAStableSortPutsThem) {
    const char* const keys[] = {"1", "2", "10", "0012", "0", "A", "AB", "A2", "A10", "B"};
    constexpr uint32_t TAGGED_ENTRY = FILE_RECORD_SIZE + 12; // a record in the block
    const uint32_t blocks[] = {ONE_RECORD_BLOCK, 2 * TAGGED_ENTRY, 3 * TAGGED_ENTRY,
                               5 * TAGGED_ENTRY, SORT_BLOCK_SIZE};
    std::mt19937 random(2024);
    for (int round = 0; round < 120; ++round) {
        std::vector<std::string> ids(random() % 40);
        for (std::string& id : ids) {
            id = keys[random() % std::size(keys)];
        }
        auto before = [](const std::string& a, const std::string& b) {
            return compare_keys(a.c_str(), b.c_str()) < 0;
        };
        switch (round % 4) {
        case 1: // one run
            std::stable_sort(ids.begin(), ids.end(), before);
            break;
        case 2: // descending: a run per record
            std::stable_sort(ids.begin(), ids.end(), before);
            std::reverse(ids.begin(), ids.end());
            break;
        case 3: // a few sorted stretches
            for (size_t at = 0; at < ids.size(); at += 1 + random() % 12) {
                auto end = ids.begin() + static_cast<long>(std::min(ids.size(), at + 12));
                std::stable_sort(ids.begin() + static_cast<long>(at), end, before);
            }
            break;
        default:
            break;
        }
        std::string original;
        std::vector<std::string> rows;
        for (size_t i = 0; i < ids.size(); ++i) {
            std::string name = "F" + std::to_string(i);
            original += file_bytes({.name = name.c_str(), .disk_id = ids[i].c_str()});
            rows.push_back(ids[i] + ":" + name);
        }
        std::stable_sort(rows.begin(), rows.end(), [](const std::string& a, const std::string& b) {
            return compare_keys(a.substr(0, a.find(':')).c_str(),
                                b.substr(0, b.find(':')).c_str()) < 0;
        });
        for (uint32_t block : blocks) {
            write_home_file("QM_FILES.DAT", original);
            ASSERT_TRUE(sort_on_disk("QM_FILES.DAT", FILE_RECORD_SIZE, FILE_DISK_ID, block));
            ASSERT_EQ(files(), rows) << "round " << round << ", block " << block;
            ASSERT_TRUE(stray_files().empty()) << "round " << round << ", block " << block;
        }
    }
}

// Enough records that a block is sorted in pieces on several threads and merged: in one
// block, and in blocks that leave runs for the passes on disk.
TEST_F(DiskSortTest, LargeFilesSortedInPiecesComeOutAsAStableSortPutsThem) {
    const char* const keys[] = {"1", "2", "10", "0012", "0", "A", "AB", "A2", "A10", "B", "ZZ"};
    constexpr uint32_t TAGGED_ENTRY = FILE_RECORD_SIZE + 12; // a record in the block
    std::mt19937 random(77);
    std::string original;
    std::vector<std::string> rows;
    for (int i = 0; i < 30000; ++i) {
        std::string id = keys[random() % std::size(keys)];
        std::string name = "F" + std::to_string(i);
        original += file_bytes({.name = name.c_str(), .disk_id = id.c_str()});
        rows.push_back(id + ":" + name);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const std::string& a, const std::string& b) {
        return compare_keys(a.substr(0, a.find(':')).c_str(), b.substr(0, b.find(':')).c_str()) < 0;
    });
    for (uint32_t block : {SORT_BLOCK_SIZE, 9000 * TAGGED_ENTRY}) {
        write_home_file("QM_FILES.DAT", original);
        ASSERT_TRUE(sort_on_disk("QM_FILES.DAT", FILE_RECORD_SIZE, FILE_DISK_ID, block));
        EXPECT_EQ(files(), rows) << "block " << block;
        EXPECT_TRUE(stray_files().empty()) << "block " << block;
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
