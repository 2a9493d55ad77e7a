#include "catalog/data_paths.h"
#include "catalog/disk_sources.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"
#include "support/fat_tools.h"
#include "support/headless_session.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using DiskSources = HeadlessSession;

DiskSource image_source(const std::string& id, const std::string& path, uint64_t fingerprint) {
    return {id, {SourceKind::IMAGE, 1474560, 1700000000123456789, fingerprint}, path};
}

TEST(DiskSourceLine, FormatsTheFieldsWithTabsAndParsesThemBack) {
    DiskSource folder{"F1", {SourceKind::FOLDER, 0, -5, 0}, "/media/stick"};
    DiskSource device{"D", {SourceKind::DEVICE, 737280, 42, 0xfedcba9876543210}, "/dev/fd0"};
    DiskSource odd{"T001", {SourceKind::IMAGE, 1, 2, 3}, "/a\\b\tc\nd/x.img"};
    EXPECT_EQ(format_disk_source_line(folder), "F1\tfolder\t0\t-5\t0000000000000000\t/media/stick");
    EXPECT_EQ(format_disk_source_line(device), "D\tdevice\t737280\t42\tfedcba9876543210\t/dev/fd0");
    EXPECT_EQ(format_disk_source_line(odd),
              "T001\timage\t1\t2\t0000000000000003\t/a\\\\b\\tc\\nd/x.img");
    for (const DiskSource& source : {folder, device, odd}) {
        EXPECT_EQ(parse_disk_source_line(format_disk_source_line(source)), source);
    }
    // A path may hold blanks and further TABs only as escapes; a CR before the newline goes.
    EXPECT_EQ(parse_disk_source_line("AB\timage\t9\t8\t1f\t/my disks/a b.img\r"),
              (DiskSource{"AB", {SourceKind::IMAGE, 9, 8, 0x1f}, "/my disks/a b.img"}));
}

TEST(DiskSourceLine, RefusesDamagedLines) {
    // Apart from the empty string, each line breaks a single rule of an otherwise good line, so a
    // failure points at the check that is missing. The oversized number has 20 digits and is above
    // 18446744073709551615, the largest unsigned 64-bit value.
    const char* damaged[] = {
        "",
        "AB\timage\t9\t8\t1f",                        // no path
        "ab\timage\t9\t8\t1f\t/x.img",                // lower-case ID
        "ABCDE\timage\t9\t8\t1f\t/x.img",             // ID too long
        "A-B\timage\t9\t8\t1f\t/x.img",               // not a letter or digit
        "\timage\t9\t8\t1f\t/x.img",                  // no ID
        "AB\tfile\t9\t8\t1f\t/x.img",                 // unknown kind
        "AB\timage\t-9\t8\t1f\t/x.img",               // negative size
        "AB\timage\t9x\t8\t1f\t/x.img",               // junk after the size
        "AB\timage\t9\t\t1f\t/x.img",                 // no time
        "AB\timage\t9\t8\t1g\t/x.img",                // not hex
        "AB\timage\t9\t8\t10000000000000000\t/x.img", // 17 digits
        "AB\timage\t9\t8\t1f\trelative.img",          // not absolute
        "AB\timage\t9\t8\t1f\t",                      // empty path
        "AB\timage\t9\t8\t1f\t/x\\q.img",             // unknown escape
        "AB\timage\t9\t8\t1f\t/x.img\\",              // escape cut off
        "AB\timage\t99999999999999999999\t8\t1f\t/x", // size out of range
    };
    for (const char* line : damaged) {
        EXPECT_EQ(parse_disk_source_line(line), std::nullopt) << line;
    }
}

TEST_F(DiskSources, AMissingFileIsAnEmptyList) {
    EXPECT_TRUE(load_disk_sources().empty());
    EXPECT_EQ(find_disk_source("A"), std::nullopt);
    // Forgetting an ID that is not there must not write an empty file.
    forget_disk_source("A");
    EXPECT_FALSE(std::filesystem::exists(data_paths.sources));
    EXPECT_EQ(data_paths.sources, home + "QM_SOURCES.TXT");
}

TEST_F(DiskSources, DamagedLinesAreIgnoredAndTheOthersCount) {
    write_home_file("QM_SOURCES.TXT", "A\timage\t1\t2\t3\t/one.img\n"
                                      "garbage line\n"
                                      "B\timage\tx\t2\t3\t/two.img\n"
                                      "\n"
                                      "C\tfolder\t0\t2\t0\t/three\n"
                                      "A\timage\t4\t5\t6\t/one-again.img"); // no final newline
    std::vector<DiskSource> sources = load_disk_sources();
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].disk_id, "C");
    EXPECT_EQ(sources[1], (DiskSource{"A", {SourceKind::IMAGE, 4, 5, 6}, "/one-again.img"}));
    EXPECT_EQ(find_disk_source("b"), std::nullopt);
    EXPECT_EQ(find_disk_source("c")->path, "/three");
}

TEST_F(DiskSources, RememberReplacesTheIdsLineAndForgetDropsIt) {
    remember_disk_source(image_source("t001", "/disks/1.img", 1));
    remember_disk_source(image_source("T002", "/disks/2.img", 2));
    remember_disk_source(image_source("T001", "/disks/1b.img", 11));
    // The replaced line is not edited in place: T001 now comes after T002, with the new path and
    // fingerprint 11, written in hex as 000000000000000b.
    EXPECT_EQ(read_home_file("QM_SOURCES.TXT"),
              format_disk_source_line(image_source("T002", "/disks/2.img", 2)) + "\n" +
                  format_disk_source_line(image_source("T001", "/disks/1b.img", 11)) + "\n");
    forget_disk_source("t002");
    std::vector<DiskSource> sources = load_disk_sources();
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0], image_source("T001", "/disks/1b.img", 11));
    EXPECT_EQ(find_disk_source("T001")->identity.fingerprint, 11u);
    EXPECT_EQ(dos_open_file_count(), 0);
}

TEST_F(DiskSources, SavingWritesTheWholeFileAndLeavesNoWorkFileBehind) {
    write_home_file("QM_SOURCES.TXT", "junk\nX\timage\t1\t2\t3\t/x.img\n");
    std::vector<DiskSource> sources{image_source("A", "/a.img", 1), image_source("B", "/b.img", 2)};
    save_disk_sources(sources);
    EXPECT_EQ(load_disk_sources(), sources);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home)) {
        names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"QM_DISKS.DAT", "QM_FILES.DAT", "QM_LOCK.DAT",
                                               "QM_PROGS.DAT", "QM_SOURCES.TXT"}));
}

TEST_F(DiskSources, AFailedSaveKeepsTheOldFileAndIsADiskError) {
    remember_disk_source(image_source("A", "/a.img", 1));
    std::string before = read_home_file("QM_SOURCES.TXT");
    install_disk_error_reporter(nullptr);
    // A folder where the file belongs: the rename over it fails after the work file is made.
    std::string saved = data_paths.sources;
    place_data_file(&DataPaths::sources, home + "in-the-way");
    std::filesystem::create_directory(data_paths.sources);
    std::filesystem::create_directory(data_paths.sources + "/occupied");
    EXPECT_THROW(save_disk_sources({image_source("B", "/b.img", 2)}), DiskOperationAbandoned);
    place_data_file(&DataPaths::sources, saved);
    EXPECT_EQ(read_home_file("QM_SOURCES.TXT"), before);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home)) {
        ++entries;
    }
    EXPECT_EQ(entries, 6u); // three database files, the sources file, the lock file and the folder
    EXPECT_EQ(dos_open_file_count(), 0);
}

TEST(DiskSourceLine, AWholeImageHashStandsBeforeThePathAndALineWithoutOneStillReads) {
    DiskSource hashed = image_source("T7", "/a\tb.img", 5);
    hashed.content = 0x0123456789abcdef;
    std::string line = format_disk_source_line(hashed);
    EXPECT_EQ(line, "T7\timage\t1474560\t1700000000123456789\t0000000000000005\t"
                    "0123456789abcdef\t/a\\tb.img");
    EXPECT_EQ(parse_disk_source_line(line), hashed);
    // The older line of six fields has no hash; a seventh field must be one.
    EXPECT_EQ(parse_disk_source_line("AB\timage\t9\t8\t1f\t/x.img")->content, std::nullopt);
    EXPECT_EQ(parse_disk_source_line("AB\timage\t9\t8\t1f\tzz\t/x.img"), std::nullopt);
    EXPECT_EQ(parse_disk_source_line("AB\timage\t9\t8\t1f\t1\t2\t/x.img"), std::nullopt);
}

TEST_F(DiskSources, ARememberedImageIsUnchangedByItsBytesWhateverItsTimes) {
    std::string image = home + "disk.img";
    make_host_file(image, 4096, "2020-01-01 10:00");
    std::optional<DiskSource> remembered = source_as_it_is("t1", image);
    ASSERT_TRUE(remembered && remembered->content);
    EXPECT_EQ(remembered->disk_id, "T1");
    EXPECT_EQ(remembered_source_state(*remembered), SourceState::UNCHANGED);
    // A copy from a backup: the same bytes, a new time.
    std::string copy = read_host_file(image);
    std::filesystem::remove(image);
    std::ofstream(image, std::ios::binary) << copy;
    EXPECT_EQ(remembered_source_state(*remembered), SourceState::UNCHANGED);
    // Without the hash of an older line, only the times can tell, and they differ.
    DiskSource older = *remembered;
    older.content.reset();
    EXPECT_EQ(remembered_source_state(older), SourceState::CHANGED);
    // One byte in the middle changed, the size and the leading bytes as they were.
    copy[2048] ^= 1;
    std::ofstream(image, std::ios::binary) << copy;
    EXPECT_EQ(remembered_source_state(*remembered), SourceState::CHANGED);
    std::filesystem::remove(image);
    EXPECT_EQ(remembered_source_state(*remembered), SourceState::MISSING);
    EXPECT_EQ(dos_open_file_count(), 0);
}

} // namespace

namespace {

TEST(DiskSourceLine, APartitionAskedForByNumberRidesOnTheKindAndOlderLinesHaveNone) {
    DiskSource partitioned = image_source("HD2", "/hd.img", 5);
    partitioned.partition = 2;
    for (bool hashed : {false, true}) {
        partitioned.content = hashed ? std::optional<uint64_t>(42) : std::nullopt;
        std::string line = format_disk_source_line(partitioned);
        EXPECT_EQ(line.substr(0, 12), "HD2\timage:2\t");
        EXPECT_EQ(parse_disk_source_line(line), partitioned) << line;
    }
    EXPECT_EQ(parse_disk_source_line("AB\timage\t9\t8\t1f\t/x.img")->partition, 0);
    EXPECT_EQ(parse_disk_source_line("AB\timage\t9\t8\t1f\t2a\t/x.img")->partition, 0);
    for (const char* kind : {"image:0", "image:5", "image:", "image:x", "image:-1", "disk:2"}) {
        std::string line = std::string("AB\t") + kind + "\t9\t8\t1f\t/x.img";
        EXPECT_EQ(parse_disk_source_line(line), std::nullopt) << line;
    }
}

} // namespace

// The paths a list of every disk looks up are those load_disk_sources gives, however the
// file is cut into the parts parsed on several threads: damaged lines, CR LF, escapes, a
// later line for an ID (damaged or not), and look-ups in and out of the file's order.
TEST_F(DiskSources, ThePathsOfAListOfEveryDiskAreTheLoadedSources) {
    constexpr int LINES = 80000; // several MB: parsed in parts
    std::string text;
    std::vector<std::string> ids;
    uint64_t state = 7;
    auto next = [&] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state >> 33);
    };
    for (int line = 0; line < LINES; ++line) {
        // Four characters at most, some IDs coming again.
        std::string id = "S";
        for (uint32_t code = next() % 20000; id.size() < 4; code /= 36) {
            id += "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[code % 36];
        }
        ids.push_back(id);
        std::string path = "/collection/box " + std::to_string(line % 97) + "/" + id;
        switch (next() % 8) {
        case 0:
            text += id + "\timage\tnot a size\t2\t3\t" + path + "\n";
            break;
        case 1:
            text += id + "\timage\t1\t2\t3\t" + path + "\\\\with\\tescapes.img\r\n";
            break;
        case 2:
            text += id + "\timage:2\t1\t2\t3\t00000000deadbeef\t" + path + ".img\n";
            break;
        case 3:
            text += id + "\timage\t1\t2\t3\t" + path + "\\q\n"; // an escape that is none
            break;
        default:
            text += id + "\tfolder\t0\t2\t0\t" + path + "\n";
        }
    }
    text += "S100\timage\t1\t2\t3\t/without/a/newline.img";
    ids.push_back("S100");
    write_home_file("QM_SOURCES.TXT", text);
    std::vector<DiskSource> loaded = load_disk_sources();
    std::map<std::string, std::string> expected;
    for (const DiskSource& source : loaded) {
        expected[source.disk_id] = source.path;
    }
    SourcePaths paths = load_source_paths();
    ids.insert(ids.end(), {"s100", "NONE", "S1234", ""});
    size_t in_order = 0;
    for (const std::string& id : ids) {
        auto known = expected.find(id);
        std::string want = known == expected.end() ? "" : known->second;
        size_t anywhere = 0;
        EXPECT_EQ(source_path_of(paths, id, anywhere), want) << id;
        EXPECT_EQ(source_path_of(paths, id, in_order), want) << id;
    }
    // In the file's order, each look-up finds its line where the last one left off.
    size_t hint = 0;
    size_t found = 0;
    for (const DiskSource& source : loaded) {
        found += source_path_of(paths, source.disk_id, hint) == source.path ? 1 : 0;
    }
    EXPECT_EQ(found, loaded.size());
    EXPECT_GT(loaded.size(), 10000u);
}
