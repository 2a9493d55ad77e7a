#include "catalog/content_hashes.h"
#include "catalog/duplicates.h"
#include "support/headless_session.h"
#include "support/record_builders.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A hash of 0 stands for a file without one: the hashed flag is set from hash != 0, so a test
// cannot build a hashed file whose hash is 0. Files get the same date unless a test gives another.
CatalogueFile file(const char* disk_id, const char* name, uint32_t size, uint64_t hash = 0,
                   const char* dir_path = "\\", uint16_t date = 0x2A21) {
    return {disk_id, dir_path, name, size, date, hash != 0, hash};
}

// A group as "DISK:DIRNAME" members joined by blanks, a '?' after one without a hash.
std::string picture(const DuplicateFileGroup& group) {
    std::string text;
    for (const CatalogueFile& member : group.files) {
        text += (text.empty() ? "" : " ") + member.disk_id + ":" + member.dir_path + member.name +
                (member.hashed ? "" : "?");
    }
    return text;
}

// Besides the IDs, the line for equal disks shows how many files each holds. The word "files" is
// fixed text, so one file reads "(1 files)".
std::vector<std::string> pictures(const DuplicateReport& report) {
    std::vector<std::string> texts;
    for (const DuplicateDiskGroup& disks : report.disks) {
        std::string text = "disks";
        for (const std::string& id : disks.disk_ids) {
            text += " " + id;
        }
        texts.push_back(text + " (" + std::to_string(disks.files_per_disk) + " files)");
    }
    for (const DuplicateFileGroup& group : report.files) {
        texts.push_back(picture(group));
    }
    return texts;
}

// Disks A and B hold the same two files; C holds GAME.EXE renamed, and a README of its own
// that has the same name, size and date as A's but other content; D was registered without
// hashes.
const std::vector<CatalogueFile> COLLECTION = {
    file("A", "GAME.EXE", 5000, 11),      file("A", "README.TXT", 300, 12),
    file("C", "RENAMED.EXE", 5000, 11),   file("C", "README.TXT", 300, 99),
    file("B", "GAME.EXE", 5000, 11),      file("B", "README.TXT", 300, 12),
    file("D", "GAME.EXE", 5000),          file("D", "ONLY.TXT", 1),
    file("E", "SAME.DAT", 7, 5, "\\X\\"), file("E", "SAME.DAT", 7, 5, "\\Y\\"),
};

TEST(Duplicates, ByNameGroupsNameSizeAndDateAcrossDisksOnly) {
    EXPECT_EQ(pictures(find_duplicates(COLLECTION, DuplicateBy::NAME)),
              (std::vector<std::string>{
                  "disks A B (2 files)",
                  "A:\\GAME.EXE B:\\GAME.EXE D:\\GAME.EXE?",
                  "A:\\README.TXT B:\\README.TXT C:\\README.TXT",
              }));
}

TEST(Duplicates, ByContentFindsRenamedCopiesAndParksFilesWithoutHashByName) {
    EXPECT_EQ(pictures(find_duplicates(COLLECTION, DuplicateBy::CONTENT)),
              (std::vector<std::string>{
                  "disks A B (2 files)",
                  "A:\\GAME.EXE B:\\GAME.EXE C:\\RENAMED.EXE D:\\GAME.EXE?",
              }));
}

// One row of the table below: the files to compare, the way to compare them and the lines pictures
// should give. The text in what is printed when the row fails.
struct DiskCase {
    const char* what;
    std::vector<CatalogueFile> files;
    DuplicateBy by;
    std::vector<std::string> expected;
};

// Each disk holds an empty file and one of its own; C's empty file has no hash.
const std::vector<CatalogueFile> EMPTY_FILES = {
    file("A", "EMPTY.TXT", 0, 0xEF), file("A", "X", 1, 1),
    file("B", "OTHER.LOG", 0, 0xEF), file("B", "Y", 2, 2),
    file("C", "EMPTY.TXT", 0),       file("C", "Z", 3, 3),
};

TEST(Duplicates, WholeDisksAreTheSameOnlyWhenEveryFileIs) {
    const DiskCase cases[] = {
        {"a file in another folder makes another disk by name",
         {file("A", "X", 1, 1), file("B", "X", 1, 1, "\\SUB\\")},
         DuplicateBy::NAME,
         {"A:\\X B:\\SUB\\X"}},
        {"but by content only what the files hold counts",
         {file("A", "X", 1, 1), file("B", "Y", 1, 1, "\\SUB\\")},
         DuplicateBy::CONTENT,
         {"disks A B (1 files)"}},
        {"one file more on one disk",
         {file("A", "X", 1, 1), file("B", "X", 1, 1), file("B", "Z", 2, 2)},
         DuplicateBy::CONTENT,
         {"A:\\X B:\\X"}},
        {"three copies and a file that also lies elsewhere",
         {file("A", "X", 1, 1), file("B", "X", 1, 1), file("C", "X", 1, 1), file("D", "X", 1, 1),
          file("D", "W", 3, 3)},
         DuplicateBy::CONTENT,
         {"disks A B C (1 files)", "A:\\X B:\\X C:\\X D:\\X"}},
        {"a date differs",
         {file("A", "X", 1, 0, "\\", 1), file("B", "X", 1, 0, "\\", 2)},
         DuplicateBy::NAME,
         {}},
        {"empty files are no copies by content, with a hash or without",
         EMPTY_FILES,
         DuplicateBy::CONTENT,
         {}},
        {"but they are by name", EMPTY_FILES, DuplicateBy::NAME, {"A:\\EMPTY.TXT C:\\EMPTY.TXT?"}},
        {"the same hash with another size is no copy",
         {file("A", "X", 1, 7), file("B", "Y", 2, 7)},
         DuplicateBy::CONTENT,
         {}},
    };
    for (const DiskCase& c : cases) {
        EXPECT_EQ(pictures(find_duplicates(c.files, c.by)), c.expected) << c.what;
    }
}

using DuplicatesOnDisk = HeadlessSession;

TEST_F(DuplicatesOnDisk, FilesComeWithTheirHashOnlyWhenItStillFits) {
    // The records cover four cases: A.EXE fits its hash, B.EXE has size 11 where the hash was
    // taken at 99, GONE is deleted, and C.EXE has no hash stored.
    write_home_file("QM_FILES.DAT",
                    file_bytes({.name = "A.EXE", .disk_id = "t1", .size = 10, .date = 3}) +
                        file_bytes({.name = "B.EXE", .disk_id = "T1", .size = 11, .date = 3}) +
                        file_bytes({.name = "GONE", .disk_id = "T1", .deleted = 1}) +
                        file_bytes({.name = "C.EXE", .disk_id = "T2", .size = 12}));
    store_content_hashes({{"T1", "\\", "A.EXE", 10, 3, 0xABC},
                          {"T1", "\\", "B.EXE", 99, 3, 0xDEF},
                          {"T1", "\\", "GONE", 0, 0, 0x123}});
    std::vector<CatalogueFile> files = load_catalogue_files();
    // GONE is left out although a hash for it exists, so three of the four records come back, in
    // file order.
    ASSERT_EQ(files.size(), 3u);
    // The record says t1; the ID is loaded in upper case, and the hash stored under T1 is still
    // found.
    EXPECT_EQ(files[0].disk_id, "T1");
    EXPECT_TRUE(files[0].hashed);
    EXPECT_EQ(files[0].hash, 0xABCu);
    EXPECT_FALSE(files[1].hashed) << "the file changed size since its hash was taken";
    EXPECT_EQ(files[2].name, "C.EXE");
    EXPECT_FALSE(files[2].hashed);
}

// Everything a report says, for comparing two of them whole.
std::vector<std::string> full_pictures(const DuplicateReport& report) {
    std::vector<std::string> texts;
    for (const DuplicateDiskGroup& disks : report.disks) {
        std::string text = "disks";
        for (size_t i = 0; i < disks.disk_ids.size(); ++i) {
            text += " " + disks.disk_ids[i] + "=" + std::to_string(disks.bytes_of_disk[i]);
        }
        texts.push_back(text + " (" + std::to_string(disks.files_per_disk) + " files)");
    }
    for (const DuplicateFileGroup& group : report.files) {
        std::string text;
        for (const CatalogueFile& member : group.files) {
            text += " " + member.disk_id + ":" + member.dir_path + member.name + "/" +
                    std::to_string(member.size) + "/" + std::to_string(member.date) + "/" +
                    (member.hashed ? std::to_string(member.hash) : "-");
        }
        texts.push_back(text);
    }
    return texts;
}

// A catalogue where every way of being a copy occurs many times: few names, sizes and dates,
// so files meet by name; hashes shared across names; disks copied whole, one of them with its
// files in another order; IDs in lower case; deleted records; files without a hash, hashes that
// no longer fit, and places hashed twice, the later hash counting.
TEST_F(DuplicatesOnDisk, TheCandidatesGiveTheReportOfTheWholeCatalogue) {
    uint64_t state = 7;
    auto next = [&](uint32_t count) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>((state >> 33) % count);
    };
    const char* const NAMES[] = {"A.EXE", "B.TXT", "C.DOC", "README", "SETUP.EXE", "D.DAT"};
    const char* const DIRS[] = {"\\", "\\GAMES\\", "\\DOC\\"};
    std::string records;
    std::vector<ContentHash> hashes;
    for (int disk = 0; disk < 60; ++disk) {
        std::string id = (disk % 7 == 0 ? "t" : "T") + std::to_string(disk);
        int copy_of = disk % 10 == 9 ? disk - 1 : -1; // disk 9 copies 8, 19 copies 18, ...
        uint64_t disk_state = copy_of >= 0 ? 1000 + copy_of : 1000 + disk;
        std::swap(state, disk_state);
        std::vector<std::string> disk_records;
        for (int file = 0; file < 12; ++file) {
            FileFields fields;
            std::string name = NAMES[next(6)];
            fields.name = name.c_str();
            fields.disk_id = id.c_str();
            fields.size = 1 + next(4);
            fields.date = static_cast<uint16_t>(1 + next(3));
            fields.dir_path = DIRS[next(3)];
            fields.deleted = next(20) == 0 ? 1 : 0;
            disk_records.push_back(file_bytes(fields));
            uint32_t kind = next(10);
            std::string upper = id;
            upper[0] = 'T';
            ContentHash hash{upper, fields.dir_path, name, fields.size, fields.date, 1 + next(5)};
            if (kind == 0) {
                continue; // registered without hashes
            }
            if (kind == 1) {
                hash.size += 1; // taken before the file changed
            }
            if (kind == 2) {
                hashes.push_back(hash);
                hash.hash += 10; // hashed again later: this one counts
            }
            hashes.push_back(hash);
        }
        std::swap(state, disk_state);
        if (copy_of >= 0 && disk % 20 == 19) {
            std::reverse(disk_records.begin(), disk_records.end());
        }
        for (const std::string& record : disk_records) {
            records += record;
        }
    }
    write_home_file("QM_FILES.DAT", records);
    store_content_hashes(hashes);
    std::vector<CatalogueFile> files = load_catalogue_files();
    for (DuplicateBy by : {DuplicateBy::NAME, DuplicateBy::CONTENT}) {
        std::vector<std::string> whole = full_pictures(find_duplicates(files, by));
        EXPECT_GT(whole.size(), 10u);
        EXPECT_EQ(full_pictures(find_catalogue_duplicates(by)), whole);
    }
}

} // namespace
