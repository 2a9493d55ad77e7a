#include "register/directory_scan.h"

#include "catalog/data_paths.h"
#include "catalog/records.h"
#include "platform/base/little_endian.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/terminal/video.h"
#include "register_session.h"
#include "settings/drives.h"
#include "support/fat_tools.h"
#include "support/record_builders.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct DirectoryScan : RegisterSession {
    static std::vector<std::string> paths_of(const std::vector<FileRecord>& records) {
        std::vector<std::string> paths;
        for (const FileRecord& record : records) {
            paths.push_back(std::string(record.dir_path) + record.name);
        }
        return paths;
    }
};

// A tree with every kind of entry the scan must store or pass over.
TEST_F(DirectoryScan, StoresEveryFileDepthFirstAndNothingElse) {
    make_image(1440, 12, "-n MYLABEL");
    put_file("::/README.TXT", "read me", "1980-01-01 00:00:00");
    put_file("::/HIDDEN.SYS", "h", "1995-07-14 12:00:00");
    set_attributes("::/HIDDEN.SYS", "+h");
    put_file("::/SYSTEM.BIN", "system file", "2020-12-31 23:59:00");
    set_attributes("::/SYSTEM.BIN", "+s");
    put_file("::/RO.DAT", std::string(70000, 'r'));
    set_attributes("::/RO.DAT", "+r");
    make_dir("::/SUB");
    put_file("::/SUB/A.TXT", "a");
    make_dir("::/SUB/DEEP");
    put_file("::/SUB/DEEP/B.TXT", "bb");
    put_file("::/SUB/VRQ77", "");
    put_file("::/SUB/Long file name.txt", "long");
    make_dir("::/EMPTY");
    put_file("::/VRQ0012", "");
    put_file("::/VRQ.TXT", "not a marker");
    put_file("::/AFTER.TXT", "after the folders");

    EXPECT_EQ(scan_disk("AB"), ScanOutcome::COMPLETE);
    commit_scanned_files();

    std::vector<std::string> expected = {
        "\\README.TXT",       "\\HIDDEN.SYS",        "\\SYSTEM.BIN", "\\RO.DAT",   "\\SUB\\A.TXT",
        "\\SUB\\DEEP\\B.TXT", "\\SUB\\LONGFI~1.TXT", "\\VRQ.TXT",    "\\AFTER.TXT"};
    EXPECT_EQ(paths_of(records_of("AB")), expected);
    expect_records_match_listing("AB");
    EXPECT_EQ(dos_open_file_count(), 0);
}

TEST_F(DirectoryScan, FoldersBeyondSixtyFourCharactersAreNotEntered) {
    make_image(1440);
    // "A:" and six levels of nine characters make 56; a seventh name of seven letters
    // reaches 64, one of eight letters 65.
    std::string dir = "::";
    for (const char* name :
         {"LEVELONE", "LEVELTWO", "LEVELTRI", "LEVELFOR", "LEVELFIV", "LEVELSIX"}) {
        dir += std::string("/") + name;
        make_dir(dir);
    }
    make_dir(dir + "/SEVENTH");
    put_file(dir + "/SEVENTH/IN64.TXT", "in");
    make_dir(dir + "/EIGHTCHR");
    put_file(dir + "/EIGHTCHR/OUT65.TXT", "out");
    make_dir(dir + "/EIGHTCHR/X");
    put_file(dir + "/EIGHTCHR/X/X.TXT", "deeper");
    put_file(dir + "/SIX.TXT", "six");

    EXPECT_EQ(scan_disk("AB"), ScanOutcome::COMPLETE);
    commit_scanned_files();

    std::vector<FileRecord> stored = records_of("AB");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_STREQ(stored[0].name, "IN64.TXT");
    EXPECT_EQ(std::strlen(stored[0].dir_path), 63u);
    EXPECT_STREQ(stored[0].dir_path,
                 "\\LEVELONE\\LEVELTWO\\LEVELTRI\\LEVELFOR\\LEVELFIV\\LEVELSIX\\SEVENTH\\");
    EXPECT_STREQ(stored[1].name, "SIX.TXT");
    expect_records_match_listing("AB");
}

TEST_F(DirectoryScan, AnEmptyDiskStoresNothingAndPutsTheScreenBack) {
    make_image(720);
    std::vector<uint8_t> before(video_memory(), video_memory() + VIDEO_BYTES);
    EXPECT_EQ(scan_disk("AB"), ScanOutcome::COMPLETE);
    commit_scanned_files();
    EXPECT_TRUE(file_records().empty());
    std::vector<uint8_t> after(video_memory(), video_memory() + VIDEO_BYTES);
    // Only the busy indicator at the end of row 23 may differ.
    for (int cell = 0; cell < VIDEO_BYTES / 2; ++cell) {
        if (cell / 80 == 23 && cell % 80 >= 72) {
            continue;
        }
        EXPECT_EQ(before[cell * 2], after[cell * 2]) << "cell " << cell;
        EXPECT_EQ(before[cell * 2 + 1], after[cell * 2 + 1]) << "cell " << cell;
    }
}

TEST_F(DirectoryScan, DeletedSlotsAreFilledInOrderThenTheFileGrows) {
    make_image(1440);
    for (const char* name : {"::/ONE", "::/TWO", "::/THREE"}) {
        put_file(name, name);
    }
    std::string deleted = file_bytes({.name = "GONE", .dir_path = "", .deleted = 1});
    std::string kept = file_bytes({.name = "GONE", .disk_id = "ZZ", .dir_path = ""});
    // A record a scan left uncommitted is a free slot like any deleted one.
    std::string left = file_bytes({.name = "LEFT", .dir_path = "", .deleted = RECORD_UNCOMMITTED});
    write_home_file("QM_FILES.DAT", deleted + kept + left);

    std::vector<uint32_t> stored;
    EXPECT_EQ(scan_disk("AB", nullptr, 0, &stored), ScanOutcome::COMPLETE);

    std::vector<FileRecord> all = file_records();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_STREQ(all[0].name, "ONE");
    EXPECT_STREQ(all[1].disk_id, "ZZ");
    EXPECT_STREQ(all[2].name, "TWO");
    EXPECT_STREQ(all[3].name, "THREE");
    // Stored uncommitted, so no reader counts them as the disk's until a commit.
    EXPECT_EQ(stored, (std::vector<uint32_t>{0, 2, 3}));
    for (uint32_t number : stored) {
        EXPECT_EQ(all[number].deleted, RECORD_UNCOMMITTED) << number;
    }
    EXPECT_EQ(all[1].deleted, RECORD_IN_USE);
    EXPECT_TRUE(records_of("AB").empty());
}

TEST_F(DirectoryScan, UpdateGivesBackTheFirstCommentOfTheSameDirectoryAndName) {
    make_image(1440);
    put_file("::/KEEP.TXT", "k");
    make_dir("::/SUB");
    put_file("::/SUB/KEEP.TXT", "k");
    put_file("::/NEW.TXT", "n");
    SavedComment saved[] = {
        {"KEEP.TXT", "first", "\\"},
        {"KEEP.TXT", "second", "\\"},
        {"keep.txt", "wrong case", "\\SUB\\"},
        {"NEW.TXT", "other folder", "\\SUB\\"},
    };
    EXPECT_EQ(scan_disk("AB", saved, 4), ScanOutcome::COMPLETE);
    commit_scanned_files();
    std::vector<FileRecord> stored = records_of("AB");
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_STREQ(stored[0].comment, "first");
    EXPECT_STREQ(stored[1].comment, "");
    EXPECT_STREQ(stored[2].comment, "");
}

// A disk error ends the scan: the error is shown, and the caller learns that the scan did
// not finish (and tells the rest). The records stored before a disk error stay (a full
// disk, in the New disk tests); here the catalogue file cannot even be opened.
TEST_F(DirectoryScan, ADiskErrorEndsTheScanAndSaysSo) {
    make_image(1440);
    put_file("::/ONE", "1");
    std::filesystem::remove(home + "QM_FILES.DAT");
    std::filesystem::create_directory(home + "QM_FILES.DAT");
    look_at_row(11);
    keys("\r");

    EXPECT_EQ(scan_disk("AB"), ScanOutcome::INTERRUPTED);
    commit_scanned_files();

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(contains(seen[0], " Disk operation error !")) << seen[0];
    EXPECT_EQ(keys_left(), 0);
    EXPECT_EQ(dos_open_file_count(), 0);
    std::filesystem::remove(home + "QM_FILES.DAT");
}

// Without a screen the failure comes back in the findings: the disk error that ended the
// walk with its file, none for an Abort the user chose, none for a scan that completed.
TEST_F(DirectoryScan, TheFindingsCarryTheFailureThatEndedTheWalk) {
    make_image(1440);
    put_file("::/ONE", "1");
    put_file("::/TWO", "2");
    ScanFindings whole = scan_medium({current_drive}, "AB", {}, {});
    EXPECT_EQ(whole.outcome, ScanOutcome::COMPLETE);
    EXPECT_FALSE(whole.failure.has_value());

    ScanProgress aborting{nullptr, [](const char*) { abandon_disk_operation(); }, nullptr, nullptr};
    ScanFindings aborted = scan_medium({current_drive}, "CD", {}, aborting);
    EXPECT_EQ(aborted.outcome, ScanOutcome::INTERRUPTED);
    EXPECT_FALSE(aborted.failure.has_value()) << "an Abort has nothing more to tell";

    std::filesystem::remove(home + "QM_FILES.DAT");
    std::filesystem::create_directory(home + "QM_FILES.DAT");
    install_disk_error_reporter(nullptr);
    ScanFindings failed = scan_medium({current_drive}, "EF", {}, {});
    EXPECT_EQ(failed.outcome, ScanOutcome::INTERRUPTED);
    ASSERT_TRUE(failed.failure.has_value());
    EXPECT_EQ(failed.failure->action, DiskAction::OPEN);
    EXPECT_EQ(failed.failure->path, data_paths.files);
    EXPECT_EQ(dos_open_file_count(), 0);
    std::filesystem::remove(home + "QM_FILES.DAT");
}

// Folder entries damaged to point back up the tree: at the root (first cluster 0), at the
// folder holding them, or at a folder above that. None is entered, the walk ends at once, and
// the scan says that part of the disk could not be read.
TEST_F(DirectoryScan, FoldersPointingBackUpTheTreeAreNotEnteredAndTheScanIsPartial) {
    make_image(1440);
    put_file("::/ROOT.TXT", "root");
    for (const char* name : {"A", "B", "C"}) {
        make_dir(std::string("::/") + name);
    }
    make_dir("::/SUB");
    make_dir("::/SUB/SELF");
    make_dir("::/SUB/DEEP");
    make_dir("::/SUB/DEEP/UP");
    put_file("::/SUB/IN.TXT", "in");
    put_file("::/SUB/DEEP/DEEP.TXT", "deep");
    std::string bytes = read_home_file("a.img");
    auto entry_of = [&](const std::string& name) {
        size_t at = bytes.find(name + std::string(11 - name.size(), ' ') + '\x10');
        EXPECT_NE(at, std::string::npos) << name;
        return at;
    };
    auto point = [&](const std::string& name, size_t cluster_from) {
        size_t at = entry_of(name);
        bytes[at + 26] = cluster_from == 0 ? '\0' : bytes[cluster_from + 26];
        bytes[at + 27] = cluster_from == 0 ? '\0' : bytes[cluster_from + 27];
    };
    point("A", 0);
    point("B", 0);
    point("C", 0);
    point("SELF", entry_of("SUB"));
    point("UP", entry_of("SUB"));
    write_home_file("a.img", bytes);

    EXPECT_EQ(scan_disk("AB"), ScanOutcome::INTERRUPTED);
    commit_scanned_files();

    std::vector<std::string> expected = {"\\ROOT.TXT", "\\SUB\\DEEP\\DEEP.TXT", "\\SUB\\IN.TXT"};
    EXPECT_EQ(paths_of(records_of("AB")), expected);
    EXPECT_EQ(dos_open_file_count(), 0);
}

// A folder whose first cluster lies beyond the volume, or whose chain runs into a free
// cluster: its files cannot all be read, the rest of the disk is stored, and the scan is
// partial.
TEST_F(DirectoryScan, AFolderBeyondTheVolumeOrWithABrokenChainMakesTheScanPartial) {
    struct Case {
        const char* what;
        uint16_t first_cluster; // 0: keep it, and free the folder's cluster in the FAT
    };
    const Case cases[] = {{"beyond the volume", 0xF00}, {"a broken chain", 0}};
    for (const Case& c : cases) {
        make_image(1440);
        put_file("::/ROOT.TXT", "root");
        make_dir("::/LOST");
        put_file("::/LOST/IN.TXT", "in");
        std::string bytes = read_home_file("a.img");
        size_t at = bytes.find(std::string("LOST       ") + '\x10');
        ASSERT_NE(at, std::string::npos);
        uint16_t cluster = load_16(reinterpret_cast<const uint8_t*>(bytes.data() + at + 26));
        if (c.first_cluster) {
            bytes[at + 26] = static_cast<char>(c.first_cluster & 0xFF);
            bytes[at + 27] = static_cast<char>(c.first_cluster >> 8);
        } else {
            // The first FAT of a 1.44 MB image starts at sector 1; a FAT12 entry is 12 bits.
            size_t fat = 512 + cluster * 3 / 2;
            if (cluster % 2 == 0) {
                bytes[fat] = 0;
                bytes[fat + 1] = static_cast<char>(bytes[fat + 1] & 0xF0);
            } else {
                bytes[fat] = static_cast<char>(bytes[fat] & 0x0F);
                bytes[fat + 1] = 0;
            }
        }
        write_home_file("a.img", bytes);
        write_home_file("QM_FILES.DAT", "");

        EXPECT_EQ(scan_disk("AB"), ScanOutcome::INTERRUPTED) << c.what;
        commit_scanned_files();
        EXPECT_EQ(paths_of(records_of("AB")), std::vector<std::string>{"\\ROOT.TXT"}) << c.what;
        EXPECT_EQ(dos_open_file_count(), 0) << c.what;
    }
}

// Empty host files named PREFIX000, PREFIX001, ... in `folder`, made if need be.
void make_empty_files(const std::string& folder, const std::string& prefix, int count) {
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%03d", prefix.c_str(), i);
        std::ofstream(folder + "/" + name).close();
    }
}

constexpr int SHARED_LEVELS = 4;
constexpr int SHARING_FOLDERS = 10;
constexpr int FILES_PER_LEVEL = 100;

// A damaged 160 KB diskette whose folders share their clusters without leading back up the
// tree: the root and each of four levels hold 100 files and ten folder entries that all
// point at the one folder of the next level. Walked to the end, that is 100 + 10 x 100 +
// ... + 10^4 x 100 = 1,111,100 file records through 11,110 folders (well inside the folder
// limit), on a volume whose 71 clusters of 2 KB and 512 root entries hold at most 5,056.
void build_shared_folders(RegisterSession& session) {
    session.make_image(160);
    ScratchDir host;
    std::string dir = "::";
    for (int level = 0; level <= SHARED_LEVELS; ++level) {
        std::string files = host.path + std::to_string(level);
        make_empty_files(files, "L" + std::to_string(level) + "F", FILES_PER_LEVEL);
        mtools("mcopy", session.image, shell_quote(files) + "/* " + shell_quote(dir + "/"));
        if (level == SHARED_LEVELS) {
            break;
        }
        for (int folder = 0; folder < SHARING_FOLDERS; ++folder) {
            session.make_dir(dir + "/L" + std::to_string(level + 1) + "S" + std::to_string(folder));
        }
        dir += "/L" + std::to_string(level + 1) + "S0";
    }
    std::string bytes = session.read_home_file("a.img");
    auto entry_of = [&](const std::string& name) {
        size_t at = bytes.find(name + std::string(11 - name.size(), ' ') + '\x10');
        EXPECT_NE(at, std::string::npos) << name;
        return at;
    };
    for (int level = 1; level <= SHARED_LEVELS; ++level) {
        std::string prefix = "L" + std::to_string(level) + "S";
        size_t shared = entry_of(prefix + "0");
        for (int folder = 1; folder < SHARING_FOLDERS; ++folder) {
            size_t at = entry_of(prefix + std::to_string(folder));
            bytes[at + 26] = bytes[shared + 26];
            bytes[at + 27] = bytes[shared + 27];
        }
    }
    session.write_home_file("a.img", bytes);
}

// A healthy 360 KB diskette filled to the last directory entry: six folders of 59 clusters
// of 1 KB (1,886 empty files each besides "." and "..") take all 354 clusters, and the
// root's 112 entries hold the volume label, the six folders and 105 empty files.
void build_full_diskette(RegisterSession& session) {
    constexpr int FOLDERS = 6;
    constexpr int FILES_PER_FOLDER = 1886;
    constexpr int ROOT_FILES = 105;
    session.make_image(360);
    ScratchDir host;
    for (int folder = 0; folder < FOLDERS; ++folder) {
        std::string path = host.path + "D" + std::to_string(folder);
        make_empty_files(path, "F", FILES_PER_FOLDER);
    }
    make_empty_files(host.path, "R", ROOT_FILES);
    mtools("mcopy -s", session.image, shell_quote(host.path) + "* ::/");
    EXPECT_EQ(mdir_free_bytes(session.image), 0u);
    EXPECT_EQ(mdir_tree(session.image).at("/").size(), size_t{FOLDERS + ROOT_FILES});
    EXPECT_TRUE(fsck_clean(session.image));
}

struct EntryBoundCase {
    const char* name;
    void (*build)(RegisterSession&);
    ScanOutcome outcome;
};

struct EntryBound : DirectoryScan, testing::WithParamInterface<EntryBoundCase> {};

// A volume holds no more directory entries than its data area and root directory have
// room for; a walk that meets more is going round damaged folders, and ends as interrupted
// near that figure. A healthy diskette never reaches it, however full.
TEST_P(EntryBound, TheWalkEndsOnceItMeetsMoreEntriesThanTheVolumeHolds) {
    constexpr uint32_t DIRECTORY_ENTRY_BYTES = 32;
    GetParam().build(*this);
    uint64_t holds = uint64_t{fsck_cluster_count(image)} *
                         fsck_figure(image, " bytes per cluster") / DIRECTORY_ENTRY_BYTES +
                     fsck_figure(image, " root directory entries");

    EXPECT_EQ(scan_disk("AB"), GetParam().outcome);
    commit_scanned_files();

    size_t stored = records_of("AB").size();
    EXPECT_LE(stored, holds);
    if (GetParam().outcome == ScanOutcome::COMPLETE) {
        expect_records_match_listing("AB");
    } else {
        // Folder entries count too, a tenth of what the damaged levels hold.
        EXPECT_GE(stored, holds * 9 / 10);
    }
    EXPECT_EQ(dos_open_file_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, EntryBound,
    testing::Values(EntryBoundCase{"SharedFolders", build_shared_folders, ScanOutcome::INTERRUPTED},
                    EntryBoundCase{"FullDiskette", build_full_diskette, ScanOutcome::COMPLETE}),
    [](const testing::TestParamInfo<EntryBoundCase>& row) { return row.param.name; });

// Links in a host folder are entries of their own: a link to the folder itself is a file,
// never a way round, and a folder mounted inside itself is not entered again.
TEST_F(DirectoryScan, LinksAndMountsInAHostFolderDoNotLeadRound) {
    std::string root = home + "folder/";
    std::filesystem::create_directories(root + "sub");
    write_home_file("folder/sub/in.txt", "in");
    for (const char* name : {"a", "b", "c"}) {
        std::filesystem::create_directory_symlink(".", root + name);
    }
    std::filesystem::create_directory_symlink("..", root + "sub/up");
    std::filesystem::create_directory(root + "sub/loop");
    bool mounted =
        std::system(("mount --bind " + root + " " + root + "sub/loop 2>/dev/null").c_str()) == 0;
    link_drive_a(root);

    EXPECT_EQ(scan_disk("AB"), ScanOutcome::COMPLETE);
    commit_scanned_files();
    if (mounted) {
        std::system(("umount " + root + "sub/loop").c_str());
    }

    std::vector<std::string> expected = {"\\A", "\\B", "\\C", "\\SUB\\IN.TXT", "\\SUB\\UP"};
    EXPECT_EQ(paths_of(records_of("AB")), expected);
    for (const FileRecord& record : records_of("AB")) {
        EXPECT_TRUE(std::strcmp(record.name, "IN.TXT") == 0 || record.size == 0) << record.name;
    }
}

// A subfolder that cannot be read is not passed over in silence: the scan comes back
// interrupted, for the caller to say the disk is only partly catalogued. Root reads every
// folder, so the scan runs as nobody.
TEST_F(DirectoryScan, AnUnreadableFolderMakesTheScanPartial) {
    constexpr uid_t NOBODY = 65534;
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    std::string root = home + "folder/";
    std::filesystem::create_directories(root + "ok");
    std::filesystem::create_directories(root + "locked");
    write_home_file("folder/ok/a.txt", "a");
    write_home_file("folder/locked/b.txt", "b");
    ::chmod((root + "locked").c_str(), 0);
    ::chmod(home.c_str(), 0777);
    ::chmod((home + "QM_FILES.DAT").c_str(), 0666);
    link_drive_a(root);

    ASSERT_EQ(::seteuid(NOBODY), 0);
    ScanOutcome outcome = scan_disk("AB");
    ASSERT_EQ(::seteuid(0), 0);
    commit_scanned_files();

    EXPECT_EQ(outcome, ScanOutcome::INTERRUPTED);
    EXPECT_TRUE(seen.empty()) << seen[0];
    std::vector<std::string> expected = {"\\OK\\A.TXT"};
    EXPECT_EQ(paths_of(records_of("AB")), expected);
}

} // namespace
