// A scan asked for content hashes reads every file it stores through the drive and hashes
// what it reads; without the ask it reads none.
#include "register/scan_extras.h"

#include "platform/disk/medium/disk_error.h"

#include "catalog/content_hashes.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/hash/file_content_hash.h"
#include "register/directory_scan.h"
#include "register_session.h"
#include "settings/drives.h"
#include "support/fat_tools.h"

#include <filesystem>
#include <fstream>

#include <map>
#include <string>

namespace {

struct ScanExtrasTest : RegisterSession {
    // Scans drive A: for `id` as asked, commits the records and waits for the hashes.
    ScanFindings scan_committed(const char* id, const ScanOptions& options) const {
        ScanFindings findings = scan_medium({current_drive}, id, options, {});
        EXPECT_EQ(findings.outcome, ScanOutcome::COMPLETE);
        commit_scanned_files();
        collect_file_hashes(findings);
        return findings;
    }
    static ScanOptions hashing() {
        ScanOptions options;
        options.content_hashes = true;
        return options;
    }
    static ScanOptions describing() {
        ScanOptions options;
        options.descriptions = true;
        return options;
    }
};

// Makes contents in which misplaced blocks show up in the hash. The term i * 131 repeats every 256
// bytes, so by itself it would make all 512-byte clusters alike; i / 509 shifts the pattern
// slowly. With seed 1 byte 0 is 7 and byte 512, the first of the next cluster, is 8.
std::string patterned(size_t size, int seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 131 + seed * 7 + i / 509) & 0xFF);
    }
    return bytes;
}

TEST_F(ScanExtrasTest, EveryStoredFileIsHashedAsItsBytesAre) {
    make_image(1440);
    const std::map<std::string, std::string> contents = {
        {"\\SMALL.TXT", "small"},
        {"\\EMPTY.DAT", ""},
        {"\\BIG.BIN", patterned(300000, 1)}, // many clusters, more than one read block
        {"\\SUB\\DEEP.TXT", patterned(4097, 2)},
        {"\\SUB\\SAME.TXT", "small"},
    };
    make_dir("::/SUB");
    for (const auto& [path, bytes] : contents) {
        std::string dos_path = "::" + path;
        for (char& c : dos_path) {
            c = c == '\\' ? '/' : c;
        }
        put_file(dos_path, bytes);
    }
    ScanFindings findings = scan_committed("T1", hashing());

    std::map<std::string, ContentHash> hashed;
    for (const ContentHash& hash : findings.hashes) {
        hashed[hash.dir_path + hash.name] = hash;
    }
    ASSERT_EQ(hashed.size(), contents.size());
    EXPECT_TRUE(findings.unhashed.empty());
    for (const FileRecord& record : records_of("T1")) {
        std::string path = std::string(record.dir_path) + record.name;
        const ContentHash& hash = hashed[path];
        EXPECT_TRUE(hash_fits_record(hash, record)) << path;
        EXPECT_EQ(hash.hash, hash_bytes(contents.at(path).data(), contents.at(path).size()))
            << path;
    }
    EXPECT_EQ(hashed["\\SMALL.TXT"].hash, hashed["\\SUB\\SAME.TXT"].hash);
    EXPECT_NE(hashed["\\SMALL.TXT"].hash, hashed["\\EMPTY.DAT"].hash);
    EXPECT_EQ(dos_open_file_count(), 0);

    ScanFindings unasked = scan_committed("T2", {});
    EXPECT_TRUE(unasked.hashes.empty()) << "a scan not asked for hashes reads no file";
    EXPECT_TRUE(unasked.unhashed.empty());
    EXPECT_EQ(records_of("T2").size(), contents.size());
}

TEST_F(ScanExtrasTest, AFileWhoseClustersLieBeyondTheImageIsRegisteredWithoutHash) {
    make_image(1440);
    put_file("::/FIRST.TXT", "first");
    put_file("::/LAST.BIN", patterned(200000, 3));
    // Cut the image short: the last file's clusters are no longer there to be read.
    std::filesystem::resize_file(image, 100 * 1024);
    CriticalErrorScript failing; // every device error answered Fail
    ScanFindings findings = scan_committed("T1", hashing());
    EXPECT_EQ(records_of("T1").size(), 2u);
    ASSERT_EQ(findings.hashes.size(), 1u);
    EXPECT_EQ(findings.hashes[0].name, "FIRST.TXT");
    EXPECT_EQ(findings.unhashed, (std::vector<std::string>{"\\LAST.BIN"}));
    EXPECT_EQ(dos_open_file_count(), 0);
}

// The clusters mshowfat gives a file: "::/C.BIN <2-3> <5-42>" is {{2, 3}, {5, 42}}.
std::vector<std::pair<int, int>> cluster_ranges(const std::string& image, const std::string& file) {
    // Each "<" opens a range. stoi stops at the first character that is no digit, and the next "-"
    // or ">" tells the two forms apart: "<5-42>" gives {5, 42}, while a single cluster such as
    // "<7>" gives {7, 7}.
    std::string shown = mtools("mshowfat", image, file);
    std::vector<std::pair<int, int>> ranges;
    for (size_t at = shown.find('<'); at != std::string::npos; at = shown.find('<', at + 1)) {
        int first = std::stoi(shown.substr(at + 1));
        size_t dash = shown.find_first_of("->", at);
        int last = shown[dash] == '-' ? std::stoi(shown.substr(dash + 1)) : first;
        ranges.emplace_back(first, last);
    }
    return ranges;
}

// Ends a file's chain at its first cluster in both FATs of a 1.44 MB FAT12 image.
void cut_chain_after_first_cluster(const std::string& image, int cluster) {
    // The first FAT follows the 512-byte boot sector and the second follows directly after its
    // nine sectors, at byte 5120. Both are patched so that the copies still agree.
    constexpr long FAT_START = 512;
    constexpr long FAT_BYTES = 9 * 512;
    // Opening for reading as well as writing keeps the contents; out alone would empty the image.
    std::fstream fat(image, std::ios::in | std::ios::out | std::ios::binary);
    for (long copy = 0; copy < 2; ++copy) {
        // FAT12 packs two entries into three bytes, so an entry begins at one and a half times its
        // cluster number, rounded down. Cluster 4 starts at byte 6 of the FAT, cluster 5 at byte
        // 7, halfway through its first byte.
        long at = FAT_START + copy * FAT_BYTES + cluster * 3 / 2;
        unsigned char pair[2];
        fat.seekg(at);
        fat.read(reinterpret_cast<char*>(pair), 2);
        unsigned word = pair[0] | (pair[1] << 8);
        // The two bytes also hold four bits of a neighbouring entry, which must be kept. An even
        // cluster owns the low twelve bits and an odd one the high twelve, and 0xFFF marks the end
        // of a chain. If cluster 5 led to 6, its word 0x0060 becomes 0xFFF0.
        word = cluster % 2 == 0 ? (word & 0xF000) | 0xFFF : (word & 0x000F) | 0xFFF0;
        pair[0] = static_cast<unsigned char>(word & 0xFF);
        pair[1] = static_cast<unsigned char>(word >> 8);
        // The read moved the position two bytes on, and a file stream needs a seek between reading
        // and writing.
        fat.seekp(at);
        fat.write(reinterpret_cast<const char*>(pair), 2);
    }
}

TEST_F(ScanExtrasTest, AFileInPiecesIsHashedWholeAndACutChainGivesNoHash) {
    make_image(1440);
    std::string pieces = patterned(20000, 4);
    put_file("::/GAP.TXT", patterned(1024, 5));
    put_file("::/KEEP.TXT", "keep");
    mtools("mdel", image, "::/GAP.TXT");
    put_file("::/PIECES.BIN", pieces); // into the gap first, then on past KEEP.TXT
    ASSERT_EQ(cluster_ranges(image, "::/PIECES.BIN").size(), 2u) << "not in pieces";
    put_file("::/CUT.BIN", patterned(3000, 6));
    std::vector<std::pair<int, int>> cut = cluster_ranges(image, "::/CUT.BIN");
    ASSERT_EQ(cut.size(), 1u);
    ASSERT_GT(cut[0].second, cut[0].first);
    cut_chain_after_first_cluster(image, cut[0].first);
    ScanFindings findings = scan_committed("T1", hashing());
    std::map<std::string, uint64_t> hashed;
    for (const ContentHash& hash : findings.hashes) {
        hashed[hash.name] = hash.hash;
    }
    EXPECT_EQ(hashed.size(), 2u);
    EXPECT_EQ(hashed["PIECES.BIN"], hash_bytes(pieces.data(), pieces.size()));
    EXPECT_EQ(hashed["KEEP.TXT"], hash_bytes("keep", 4));
    // Its first cluster holds only a sixth of it: no hash rather than the hash of a part.
    EXPECT_EQ(findings.unhashed, (std::vector<std::string>{"\\CUT.BIN"}));
    EXPECT_EQ(records_of("T1").size(), 3u);
}

TEST_F(ScanExtrasTest, AnAbandonWhileAFileIsHashedCostsOnlyThatFilesHash) {
    make_image(1440);
    put_file("::/FIRST.TXT", "first");
    put_file("::/LAST.BIN", patterned(200000, 3));
    put_file("::/AFTER.TXT", "after");
    std::filesystem::resize_file(image, 100 * 1024);
    // As the command-line verbs answer a device error: the operation is given up. The data
    // reads of the hashing ask no question; the walk and the other files go on.
    CriticalErrorScript giving_up;
    giving_up.answer = [](int) -> int { abandon_disk_operation(); };
    ScanFindings findings = scan_committed("T1", hashing());
    // The walk goes on past the file given up: AFTER.TXT, whose data lies beyond the cut as
    // well, is stored and tried in its turn.
    EXPECT_EQ(records_of("T1").size(), 3u);
    ASSERT_EQ(findings.hashes.size(), 1u);
    EXPECT_EQ(findings.hashes[0].name, "FIRST.TXT");
    EXPECT_EQ(findings.unhashed, (std::vector<std::string>{"\\LAST.BIN", "\\AFTER.TXT"}));
    EXPECT_EQ(dos_open_file_count(), 0);
}

} // namespace

namespace {

// Looks up comments by full path, since the same name may occur in several folders. A missing
// record has to be reported as a failure, because the empty string returned for it is also what
// some tests expect of a file without comment.
struct ScanDescriptions : ScanExtrasTest {
    std::string comment_of(const std::string& path) const {
        for (const FileRecord& record : records_of("T1")) {
            if (std::string(record.dir_path) + record.name == path) {
                return record.comment;
            }
        }
        ADD_FAILURE() << path << " is not catalogued";
        return "";
    }
};

// 4DOS lines in CR LF with an end-of-file mark; UTF-8 Polish letters; a line too long.
const std::string ROOT_DESCRIPTIONS =
    "GAME.EXE Space game (shareware)\r\n"
    "\"Long file name.txt\" A long name in quotes\r\n"
    "\"README.TXT\" Read this first\x04\xC2"
    "4dos-data\r\n"
    "LONG.TXT A description that goes on far beyond the forty-one characters a record holds\r\n"
    "POLISH.TXT Zażółć gęślą jaźń\r\n"
    "CAFE.TXT caf\xC3\xA9 au lait\r\n" // é: the internal code page has a Polish letter there
    "\x1A";

TEST_F(ScanDescriptions, FileCommentsComeFromEachFoldersDescriptionsOnlyWhenAsked) {
    make_image(1440);
    for (const char* name :
         {"GAME.EXE", "README.TXT", "LONG.TXT", "POLISH.TXT", "CAFE.TXT", "NONE.TXT"}) {
        put_file(std::string("::/") + name, name);
    }
    put_file("::/Long file name.txt", "long");
    put_file("::/DESCRIPT.ION", ROOT_DESCRIPTIONS);
    make_dir("::/SUB");
    put_file("::/SUB/GAME.EXE", "another");
    put_file("::/SUB/DESCRIPT.ION", "game.exe The same name, another folder\n");
    ScanFindings findings = scan_committed("T1", describing());

    EXPECT_EQ(comment_of("\\GAME.EXE"), "Space game (shareware)");
    EXPECT_EQ(comment_of("\\README.TXT"), "Read this first");
    EXPECT_EQ(comment_of("\\LONGFI~1.TXT"), "A long name in quotes");
    EXPECT_EQ(comment_of("\\LONG.TXT"), "A description that goes on far beyond the");
    // The internal code page's bytes of ż ó ł ć, ę ś ą, ź ń.
    EXPECT_EQ(comment_of("\\POLISH.TXT"), "Za\x90\x8E\x8C\x8A g\x8B\x8Fl\x89 ja\x91\x8D");
    EXPECT_EQ(comment_of("\\CAFE.TXT"), "") << "refused, never taken in part";
    EXPECT_EQ(comment_of("\\NONE.TXT"), "");
    EXPECT_EQ(comment_of("\\DESCRIPT.ION"), "");
    EXPECT_EQ(comment_of("\\SUB\\GAME.EXE"), "The same name, another folder");
    ASSERT_EQ(findings.refused.size(), 1u);
    EXPECT_EQ(findings.refused[0].path, "\\CAFE.TXT");
    EXPECT_EQ(findings.refused[0].refused, U'\u00E9');
    EXPECT_EQ(dos_open_file_count(), 0);

    write_home_file("QM_FILES.DAT", "");
    EXPECT_TRUE(scan_committed("T1", {}).refused.empty());
    for (const FileRecord& record : records_of("T1")) {
        EXPECT_STREQ(record.comment, "") << "without the ask the records are as ever";
    }
}

TEST_F(ScanDescriptions, ACommentTheUserGaveWinsOverTheDescription) {
    make_image(1440);
    put_file("::/GAME.EXE", "game");
    put_file("::/TOOL.EXE", "tool");
    put_file("::/DESCRIPT.ION", "GAME.EXE offered\r\nTOOL.EXE offered too\r\n");
    SavedComment saved[1] = {};
    copy_text_field(saved[0].name, "GAME.EXE", FILE_NAME_SIZE);
    copy_text_field(saved[0].comment, "edited by the user", FILE_COMMENT_SIZE);
    copy_text_field(saved[0].dir_path, "\\", DIR_PATH_SIZE);
    ScanOptions options = describing();
    options.saved = saved;
    options.saved_count = 1;
    scan_committed("T1", options);
    EXPECT_EQ(comment_of("\\GAME.EXE"), "edited by the user");
    EXPECT_EQ(comment_of("\\TOOL.EXE"), "offered too");
}

TEST_F(ScanDescriptions, TheDiskCommentIsTheFirstLineOfTheRootsFileId) {
    make_image(1440);
    EXPECT_EQ(read_disk_description({current_drive}).found, DiskDescription::NONE);
    put_file("::/FILE_ID.DIZ",
             "\r\n  \r\nSUPER GAME v2.0 - the best space shooter of 1994, with sound "
             "blaster support\r\nsecond line\r\n");
    DiskDescriptionFinding first = read_disk_description({current_drive});
    EXPECT_EQ(first.found, DiskDescription::TAKEN);
    EXPECT_EQ(first.comment, "SUPER GAME v2.0 - the best space shooter of 1994, with");
    EXPECT_LE(first.comment.size(), 54u);
    // A file written by DOS in code page 437: its box corner is kept, its é refused.
    put_file("::/FILE_ID.DIZ", "\xDA\xC4 menu \xC4\xBF\r\n");
    DiskDescriptionFinding boxed = read_disk_description({current_drive});
    EXPECT_EQ(boxed.found, DiskDescription::TAKEN);
    EXPECT_EQ(boxed.comment, "\xDA\xC4 menu \xC4\xBF");
    put_file("::/FILE_ID.DIZ", "caf\x82\r\n");
    DiskDescriptionFinding refused = read_disk_description({current_drive});
    EXPECT_EQ(refused.found, DiskDescription::REFUSED);
    EXPECT_EQ(refused.refused, U'\u00E9');
}

} // namespace
