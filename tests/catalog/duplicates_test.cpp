#include "catalog/content_hashes.h"
#include "catalog/duplicates.h"
#include "support/headless_session.h"
#include "support/record_builders.h"

#include <string>
#include <vector>

namespace {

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
    EXPECT_EQ(pictures(find_duplicates(COLLECTION, DuplicateBy::name)),
              (std::vector<std::string>{
                  "disks A B (2 files)",
                  "A:\\GAME.EXE B:\\GAME.EXE D:\\GAME.EXE?",
                  "A:\\README.TXT B:\\README.TXT C:\\README.TXT",
              }));
}

TEST(Duplicates, ByContentFindsRenamedCopiesAndParksFilesWithoutHashByName) {
    EXPECT_EQ(pictures(find_duplicates(COLLECTION, DuplicateBy::content)),
              (std::vector<std::string>{
                  "disks A B (2 files)",
                  "A:\\GAME.EXE B:\\GAME.EXE C:\\RENAMED.EXE D:\\GAME.EXE?",
              }));
}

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
         DuplicateBy::name,
         {"A:\\X B:\\SUB\\X"}},
        {"but by content only what the files hold counts",
         {file("A", "X", 1, 1), file("B", "Y", 1, 1, "\\SUB\\")},
         DuplicateBy::content,
         {"disks A B (1 files)"}},
        {"one file more on one disk",
         {file("A", "X", 1, 1), file("B", "X", 1, 1), file("B", "Z", 2, 2)},
         DuplicateBy::content,
         {"A:\\X B:\\X"}},
        {"three copies and a file that also lies elsewhere",
         {file("A", "X", 1, 1), file("B", "X", 1, 1), file("C", "X", 1, 1), file("D", "X", 1, 1),
          file("D", "W", 3, 3)},
         DuplicateBy::content,
         {"disks A B C (1 files)", "A:\\X B:\\X C:\\X D:\\X"}},
        {"a date differs",
         {file("A", "X", 1, 0, "\\", 1), file("B", "X", 1, 0, "\\", 2)},
         DuplicateBy::name,
         {}},
        {"empty files are no copies by content, with a hash or without",
         EMPTY_FILES,
         DuplicateBy::content,
         {}},
        {"but they are by name", EMPTY_FILES, DuplicateBy::name, {"A:\\EMPTY.TXT C:\\EMPTY.TXT?"}},
        {"the same hash with another size is no copy",
         {file("A", "X", 1, 7), file("B", "Y", 2, 7)},
         DuplicateBy::content,
         {}},
    };
    for (const DiskCase& c : cases) {
        EXPECT_EQ(pictures(find_duplicates(c.files, c.by)), c.expected) << c.what;
    }
}

using DuplicatesOnDisk = HeadlessSession;

TEST_F(DuplicatesOnDisk, FilesComeWithTheirHashOnlyWhenItStillFits) {
    write_home_file("QM_FILES.DAT",
                    file_bytes({.name = "A.EXE", .disk_id = "t1", .size = 10, .date = 3}) +
                        file_bytes({.name = "B.EXE", .disk_id = "T1", .size = 11, .date = 3}) +
                        file_bytes({.name = "GONE", .disk_id = "T1", .deleted = 1}) +
                        file_bytes({.name = "C.EXE", .disk_id = "T2", .size = 12}));
    store_content_hashes({{"T1", "\\", "A.EXE", 10, 3, 0xABC},
                          {"T1", "\\", "B.EXE", 99, 3, 0xDEF},
                          {"T1", "\\", "GONE", 0, 0, 0x123}});
    std::vector<CatalogueFile> files = load_catalogue_files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].disk_id, "T1");
    EXPECT_TRUE(files[0].hashed);
    EXPECT_EQ(files[0].hash, 0xABCu);
    EXPECT_FALSE(files[1].hashed) << "the file changed size since its hash was taken";
    EXPECT_EQ(files[2].name, "C.EXE");
    EXPECT_FALSE(files[2].hashed);
}

} // namespace
