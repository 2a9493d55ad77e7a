// `register` on diskettes kept compressed, archived or as ImageDisk dumps: each gives the
// file records of the raw image, is registered without a marker and stays byte for byte
// as it was; an archive without exactly one image, or a damaged one, fails with its reason.
#include "support/fat_tools.h"
#include "support/imd_writer.h"
#include "support/stored_file.h"
#include "verb_run.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

std::vector<StoredFile> stored(const VerbHome& home, const std::string& disk_id) {
    return stored_files(files_of(home.files(), disk_id));
}

struct PackedSources : ::testing::Test {
    // Members are initialised in this order: dir reads home and raw_path reads dir, so moving home
    // below them would use it before it exists.
    VerbHome home;
    std::string dir = home.dir.path;
    std::string raw_path = dir + "disk.img";

    void SetUp() override {
        make_two_file_diskette(raw_path, dir);
        std::ofstream(dir + "disk.imd", std::ios::binary)
            << imd_from_raw(read_host_file(raw_path), {.sectors_per_track = 18}).file;
        run_command("cd " + shell_quote(dir) +
                    " && gzip -k disk.img && xz -k disk.img && zip -q disk.zip disk.img && "
                    "7z a -bd disk.7z disk.img >/dev/null && zip -q imd.zip disk.imd");
    }
};

TEST_F(PackedSources, EachIsRegisteredAsItsRawImageWithoutAMarkerAndStaysUnchanged) {
    // Only this run asks for no marker. The packed runs leave the option out, so their missing
    // marker must come from the source being read-only.
    VerbResult raw = home.run("register --no-marker RAW disk.img");
    ASSERT_EQ(raw.code, 0) << raw.err;
    // GAME.EXE and NOTES.TXT; the folder SUB is no file record. A count of 2 also keeps the
    // comparisons below from passing on two empty lists.
    ASSERT_EQ(stored(home, "RAW").size(), 2u);
    const char* const packed[] = {"disk.img.gz", "disk.img.xz", "disk.zip",
                                  "disk.7z",     "disk.imd",    "imd.zip"};
    int number = 0;
    for (const char* file : packed) {
        SCOPED_TRACE(file);
        std::string before = read_host_file(dir + file);
        std::string id = "P" + std::to_string(++number);
        VerbResult result = home.run("register " + id + " " + file);
        EXPECT_EQ(result.code, 0) << result.err;
        EXPECT_EQ(result.err,
                  id + " " + dir + file + ": 2 files, no marker: the source is read-only\n");
        EXPECT_EQ(stored(home, id), stored(home, "RAW"));
        EXPECT_TRUE(read_host_file(dir + file) == before);
    }
    std::vector<DiskRecord> disks = home.disks();
    // RAW and P1 to P6. Comparing each with the first then shows all seven alike, whatever order
    // they come in.
    ASSERT_EQ(disks.size(), 7u);
    for (const DiskRecord& disk : disks) {
        EXPECT_EQ(disk.capacity_kb, disks[0].capacity_kb) << disk.disk_id;
        EXPECT_EQ(disk.free_bytes, disks[0].free_bytes) << disk.disk_id;
    }
}

TEST_F(PackedSources, ArchivesWithoutOneGoodImageFailWithTheirReason) {
    // two.zip holds the same image twice, so even equal images are refused. cut.img.gz is the
    // first half of the gzip file: its header is intact and the data breaks off.
    run_command("cd " + shell_quote(dir) +
                " && cp disk.img other.img && zip -q two.zip disk.img other.img && "
                "zip -q none.zip NOTES.TXT && head -c $(($(stat -c %s disk.img.gz) / 2)) "
                "disk.img.gz > cut.img.gz");
    struct Case {
        const char* file;
        const char* line;
    };
    const Case cases[] = {
        {"two.zip", "not ready: missing or unreadable (2 diskette images in the archive)"},
        {"none.zip", "not ready: missing or unreadable (no diskette image in the archive)"},
        {"cut.img.gz", "unknown media: no FAT12 or FAT16 volume (truncated gzip input)"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.file);
        // F1 can serve every case because a failed run must leave no disk behind, which the last
        // check confirms.
        VerbResult result = home.run(std::string("register F1 ") + test.file);
        EXPECT_EQ(result.code, 1);
        EXPECT_NE(result.err.find(test.line), std::string::npos) << result.err;
    }
    EXPECT_TRUE(home.disks().empty());
}

} // namespace
