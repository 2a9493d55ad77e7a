// A host folder as drive A:: DOS names and stable aliases that resolve back, attributes
// from the host, writes, free space and the synthesized boot sector.
#include "platform/base/little_endian.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/fat/fat_boot.h"
#include "support/fat_tools.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>

namespace {

// Sets up drive A: over a host folder that mixes names fitting a DOS short name with names that do
// not, plus a dot file, a file without write bits and a subfolder. Sizes and times are fixed so
// that listings can be compared exactly. The scratch member must stay ahead of root, which is
// initialised from its path.
struct FolderOnA {
    ScratchDir scratch;
    std::string root = scratch.path + "floppy/";
    FolderOnA() {
        run_command("mkdir -p " + shell_quote(root + "sub dir"));
        make_host_file(root + "readme.txt", 120, "1995-05-05 10:00");
        make_host_file(root + "Long file name.txt", 30, "2001-01-01 01:00");
        make_host_file(root + "Long file name 2.txt", 40, "2002-02-02 02:00");
        make_host_file(root + ".hidden", 5, "2003-03-03 03:00");
        make_host_file(root + "UPPER.DAT", 7, "2004-04-04 04:00");
        make_host_file(root + "locked.doc", 9, "2005-05-05 05:00");
        make_host_file(root + "sub dir/x.c", 11, "2006-06-06 06:00");
        ::chmod((root + "locked.doc").c_str(), 0444);
        point_drive_a(root);
    }
};

// The defaulted comparison covers name, attributes and size, so comparing two vectors of these
// also checks the order of the entries.
struct Found {
    std::string name;
    uint8_t attributes;
    uint32_t size;
    bool operator==(const Found&) const = default;
};

// The search state travels in the find data from the first call to each following one. Whatever
// result is not DOS_OK ends the loop, so an empty list can mean no match as well as a refused
// search.
std::vector<Found> find_all(const char* pattern, uint8_t mask) {
    std::vector<Found> all;
    DosFindData found{};
    for (int result = dos_find_first(pattern, mask, found); result == DOS_OK;
         result = dos_find_next(found)) {
        all.push_back({found.name, found.attributes, found.size});
    }
    return all;
}

// One read of up to 256 bytes is enough for the small files used here, the largest being 30 bytes.
// The string is built from the count read, so the unfilled rest of the buffer stays out of it.
std::string read_all(const char* path) {
    int handle = 0;
    EXPECT_EQ(dos_open(path, OPEN_READ, handle), DOS_OK) << path;
    char buffer[256];
    uint32_t done = 0;
    EXPECT_EQ(dos_read(handle, buffer, sizeof buffer, done), DOS_OK);
    dos_close(handle);
    return std::string(buffer, done);
}

TEST(HostFolder, NamesAreDosNamesWithStableAliases) {
    FolderOnA a;
    // Entries come in byte order of the host names, not of the aliases: the dot first, then
    // capitals, then small letters, so UPPER.DAT precedes LOCKED.DOC. That order also hands out
    // the alias numbers.
    const std::vector<Found> expected = {
        {"HIDDEN~1", ATTR_HIDDEN | ATTR_ARCHIVE, 5},
        {"LONGFI~1.TXT", ATTR_ARCHIVE, 40}, // "Long file name 2.txt" sorts first
        {"LONGFI~2.TXT", ATTR_ARCHIVE, 30},
        {"UPPER.DAT", ATTR_ARCHIVE, 7},
        {"LOCKED.DOC", ATTR_READ_ONLY | ATTR_ARCHIVE, 9},
        {"README.TXT", ATTR_ARCHIVE, 120},
        {"SUBDIR~1", ATTR_DIRECTORY, 0},
    };
    EXPECT_EQ(find_all("A:\\*.*", 0x36), expected);
    // Listing a second time must give the same aliases, since a program may keep a name from one
    // listing and open it later.
    EXPECT_EQ(find_all("A:\\*.*", 0x36), expected);
    EXPECT_EQ(find_all("A:\\*.*", 0x00).size(), expected.size() - 2); // no hidden, no folder
    EXPECT_TRUE(read_all("A:\\LONGFI~2.TXT") == read_host_file(a.root + "Long file name.txt"));
    EXPECT_TRUE(read_all("a:\\subdir~1\\X.C") == read_host_file(a.root + "sub dir/x.c"));
    const std::vector<Found> in_sub = {
        {".", ATTR_DIRECTORY, 0}, {"..", ATTR_DIRECTORY, 0}, {"X.C", ATTR_ARCHIVE, 11}};
    // A subfolder lists the two dot entries ahead of its files, while the root listing above has
    // none.
    EXPECT_EQ(find_all("A:\\SUBDIR~1\\*.*", 0x36), in_sub);
    DosFindData found{};
    ASSERT_EQ(dos_find_first("A:\\README.TXT", 0, found), DOS_OK);
    EXPECT_EQ(dos_stamp_text(found.date, found.time), "1995-05-05 10:00");
}

// Names in UTF-8: an alias holds only what a DOS short name can, plain letters for
// letters with marks, and stays unique; the alias leads back to the real file.
TEST(HostFolder, Utf8NamesGetPlainAliases) {
    ScratchDir scratch;
    std::string root = scratch.path + "utf8/";
    run_command("mkdir -p " + shell_quote(root));
    // Two of these names differ only in case and so compete for one alias, and two consist wholly
    // of characters without a plain counterpart, which become one underscore each. "Straße" grows
    // to STRASSE and is cut to six letters to leave room for ~1.
    const char* const host_names[] = {"Übersicht.txt", "日本.txt", "naïve.doc", "ÜBER.TXT",
                                      "Łódź.txt",      "Straße",   "über.txt",  "日本語.txt"};
    for (const char* name : host_names) {
        make_host_file(root + name, 3, "2010-10-10 10:00");
    }
    point_drive_a(root);
    std::vector<std::string> names;
    for (const Found& found : find_all("A:\\*.*", 0x36)) {
        names.push_back(found.name);
    }
    // Sorting leaves open which of the two UBER names gets number 1. In byte order an underscore
    // (5Fh) precedes a tilde (7Eh), so the three-underscore alias comes before the two-underscore
    // one.
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected = {"LODZ~1.TXT",   "NAIVE~1.DOC", "STRASS~1",
                                               "UBERSI~1.TXT", "UBER~1.TXT",  "UBER~2.TXT",
                                               "___~1.TXT",    "__~1.TXT"};
    EXPECT_EQ(names, expected);
    for (const std::string& name : names) {
        // Where plain char is signed, bytes from 80h up are negative and would pass the comparison
        // without the cast.
        EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x80;
        })) << name;
    }
    // The temporary stream is closed at the end of this statement, so the new text is in the file
    // before the alias is read.
    std::ofstream(root + "Übersicht.txt") << "uber";
    EXPECT_EQ(read_all("A:\\UBERSI~1.TXT"), "uber");
}

TEST(HostFolder, WritesReachTheRealFiles) {
    FolderOnA a;
    int handle = 0;
    ASSERT_EQ(dos_create("A:\\SUBDIR~1\\LIST.TXT", 0, handle), DOS_OK);
    uint32_t done = 0;
    ASSERT_EQ(dos_write(handle, "listed", 6, done), DOS_OK);
    ASSERT_EQ(dos_close(handle), DOS_OK);
    EXPECT_EQ(read_host_file(a.root + "sub dir/LIST.TXT"), "listed");
    // The value includes the read-only bit, which shows on the host as all three write bits
    // cleared. The delete below must then be refused until the attribute is taken off again.
    ASSERT_EQ(dos_set_attributes("A:\\LONGFI~1.TXT", 0x27), DOS_OK);
    struct stat info {};
    ASSERT_EQ(::stat((a.root + "Long file name 2.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0222, 0u);
    EXPECT_EQ(dos_delete("A:\\LONGFI~1.TXT"), DOS_ERR_ACCESS_DENIED);
    ASSERT_EQ(dos_set_attributes("A:\\LONGFI~1.TXT", ATTR_ARCHIVE), DOS_OK);
    EXPECT_EQ(dos_delete("A:\\LONGFI~1.TXT"), DOS_OK);
    EXPECT_NE(::stat((a.root + "Long file name 2.txt").c_str(), &info), 0);
    EXPECT_EQ(dos_rename("A:\\README.TXT", "A:\\READ.ME"), DOS_OK);
    EXPECT_EQ(read_host_file(a.root + "READ.ME").size(), 120u);
}

TEST(HostFolder, FreeSpaceAndBootSectorFollowTheFileSystem) {
    FolderOnA a;
    struct statvfs info {};
    ASSERT_EQ(::statvfs(a.root.c_str(), &info), 0);
    DiskFreeSpace space{};
    ASSERT_EQ(dos_get_free_space(1, space), DOS_OK);
    // Widening the first factor keeps this product, and the ones built on it, in 64 bits.
    uint64_t cluster = uint64_t{space.sectors_per_cluster} * space.bytes_per_sector;
    uint64_t reported = space.free_clusters * cluster;
    // The host figure to compare with is the space open to ordinary users, counted in fragments of
    // f_frsize bytes.
    uint64_t real = uint64_t{info.f_bavail} * info.f_frsize;
    EXPECT_LE(reported, real);
    EXPECT_LE(reported, 0x80000000ULL);
    // Rounding down to whole clusters may lose up to one cluster, and a count of at most FFFFh
    // clusters caps large disks. With 32768-byte clusters that cap is 65535 * 32768 = 2147450880
    // bytes, just below the 2 GB limit checked above.
    EXPECT_GE(reported + cluster, std::min<uint64_t>(real, 0xFFFFULL * cluster));
    uint8_t sector[512];
    // Drive A: is number 0 for absolute reads but number 1 for the free space call above.
    ASSERT_EQ(dos_absolute_read(0, 0, 1, sector, sizeof sector), DOS_OK);
    uint64_t sectors = uint64_t{info.f_blocks} * info.f_frsize / 512;
    uint16_t total16 = load_16(sector + BPB_TotSec16);
    // The 16-bit sector count holds 0 when the total does not fit: 2880 sectors are stored as
    // 2880, 70000 sectors as 0.
    EXPECT_EQ(total16, sectors <= 0xFFFF ? sectors : 0);
    EXPECT_EQ(sector[510], 0x55);
    EXPECT_EQ(sector[511], 0xAA);
}

// Links inside the folder to files and folders outside it: every change acts on the link
// itself and nothing outside is read, written, truncated, changed or deleted through it.
TEST(HostFolder, LinksNeverReachOutsideTheFolder) {
    FolderOnA a;
    std::string outside = a.scratch.path + "outside/";
    run_command("mkdir -p " + shell_quote(outside));
    make_host_file(outside + "victim0", 10, "2000-01-01 00:00");
    make_host_file(outside + "victim1", 11, "2000-01-01 00:00");
    make_host_file(outside + "secret.txt", 12, "2000-01-01 00:00");
    ::chmod((outside + "victim0").c_str(), 0640);
    // An empty target makes "out" a link to the outside folder itself; the other three point at
    // files in it.
    for (const auto& [link, target] : {std::pair{"VRQ0", "victim0"},
                                       {"VRQ1", "victim1"},
                                       {"out", ""},
                                       {"LIST.TXT", "secret.txt"}}) {
        ASSERT_EQ(::symlink((outside + target).c_str(), (a.root + link).c_str()), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat((outside + "victim0").c_str(), &before), 0);

    // New disk's marker steps: the old marker's attributes, its deletion, the new marker.
    dos_set_attributes("A:\\VRQ0", ATTR_ARCHIVE);
    EXPECT_EQ(dos_delete("A:\\VRQ0"), DOS_OK);
    int handle = 0;
    // Creating over the link has to put a new file in its place. An open that followed the link
    // would cut victim1 from 11 bytes to 0, which the size check further down would catch.
    ASSERT_EQ(dos_create("A:\\VRQ1", 0, handle), DOS_OK);
    dos_close(handle);
    dos_set_attributes("A:\\VRQ1", 0x27);
    // A list file over a link, reads through links, and a path through a linked folder.
    ASSERT_EQ(dos_create("A:\\LIST.TXT", 0, handle), DOS_OK);
    uint32_t done = 0;
    EXPECT_EQ(dos_write(handle, "listed", 6, done), DOS_OK);
    dos_close(handle);
    ASSERT_EQ(::symlink((outside + "secret.txt").c_str(), (a.root + "READ.LNK").c_str()), 0);
    // A link as the last part of a path is refused as a file, while a linked folder in the middle
    // of a path counts as a path that does not exist.
    EXPECT_EQ(dos_open("A:\\READ.LNK", OPEN_READ, handle), DOS_ERR_ACCESS_DENIED);
    EXPECT_EQ(dos_open("A:\\OUT\\SECRET.TXT", OPEN_READ, handle), DOS_ERR_PATH_NOT_FOUND);
    DosFindData found{};
    EXPECT_NE(dos_find_first("A:\\OUT\\*.*", 0x36, found), DOS_OK);
    EXPECT_EQ(dos_delete("A:\\OUT\\SECRET.TXT"), DOS_ERR_PATH_NOT_FOUND);
    EXPECT_EQ(dos_create("A:\\OUT\\NEW.TXT", 0, handle), DOS_ERR_PATH_NOT_FOUND);

    struct stat after {};
    ASSERT_EQ(::stat((outside + "victim0").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(read_host_file(outside + "victim1").size(), 11u);
    // Had the create and write gone through the LIST.TXT link, the 6 bytes of "listed" would be
    // here in place of the 12.
    EXPECT_EQ(read_host_file(outside + "secret.txt").size(), 12u);
    ASSERT_EQ(::stat((outside + "victim1").c_str(), &after), 0);
    EXPECT_NE(after.st_mode & 0222, 0u);
    // The links themselves were acted on: VRQ0 is gone, VRQ1 and LIST.TXT are own files.
    struct stat entry {};
    EXPECT_NE(::lstat((a.root + "VRQ0").c_str(), &entry), 0);
    // lstat does not follow links, so a regular file here proves that VRQ1 is no longer a link.
    // With stat the check would pass on victim1's type even if the link had stayed.
    ASSERT_EQ(::lstat((a.root + "VRQ1").c_str(), &entry), 0);
    EXPECT_TRUE(S_ISREG(entry.st_mode));
    EXPECT_EQ(read_host_file(a.root + "LIST.TXT"), "listed");
    // The scan sees the linked folder as an entry of its own, a file of no size.
    ASSERT_EQ(dos_find_first("A:\\OUT", 0x36, found), DOS_OK);
    EXPECT_EQ(found.attributes & ATTR_DIRECTORY, 0);
    EXPECT_EQ(found.size, 0u);
}

// A file system keeping whole seconds only (ext2 with small inodes), mounted from an image
// for the lifetime of the object.
struct WholeSecondFolder {
    // Members are destroyed after the destructor body has run, so the unmount comes before the
    // scratch folder holding the image and the mount point is given up.
    ScratchDir scratch;
    std::string root = scratch.path + "mounted/";
    bool mounted = false;
    WholeSecondFolder() {
        std::string image = scratch.path + "ext2.img";
        int status = 0;
        // Joined by &&, the steps stop at the first failure, so a missing mkfs.ext2 or a refused
        // mount both give a nonzero status and leave mounted false.
        run_command("mkdir -p " + shell_quote(root) + " && truncate -s 2M " + shell_quote(image) +
                        " && mkfs.ext2 -q -I 128 " + shell_quote(image) + " 2>/dev/null" +
                        " && mount -o loop " + shell_quote(image) + " " + shell_quote(root) +
                        " 2>/dev/null",
                    &status);
        mounted = status == 0;
    }
    ~WholeSecondFolder() {
        if (mounted) {
            run_command("umount " + shell_quote(root));
        }
    }
    // A copy would unmount the same folder a second time.
    WholeSecondFolder(const WholeSecondFolder&) = delete;
    WholeSecondFolder& operator=(const WholeSecondFolder&) = delete;
};

TEST(HostFolder, ChangesWithinOneTimeStampAreSeenOnCoarseFileSystems) {
    WholeSecondFolder folder;
    if (!folder.mounted) {
        GTEST_SKIP() << "no ext2 image can be mounted here";
    }
    point_drive_a(folder.root);
    // A first file at a second's start, a listing well after it and a second file within
    // the same second: the folder's time stamps stay the same across the second change.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // A fresh name in each attempt adds an entry and so moves the folder's time stamp. Files
        // of earlier attempts stay behind, which is why the check compares with the listing just
        // taken and not with a fixed count.
        std::string name = "first" + std::to_string(attempt);
        make_host_file(folder.root + name, 1, "2000-01-01 00:00");
        struct stat before {};
        ASSERT_EQ(::stat(folder.root.c_str(), &before), 0);
        auto second_start =
            std::chrono::system_clock::time_point{std::chrono::seconds{before.st_mtim.tv_sec}};
        // If the 300 ms have already passed, this returns at once. Otherwise about 700 ms of the
        // second remain for the listing and the second file.
        std::this_thread::sleep_until(second_start + std::chrono::milliseconds{300});
        std::vector<Found> listed = find_all("A:\\*.*", 0x36);
        make_host_file(folder.root + "second", 1, "2000-01-01 00:00");
        struct stat after {};
        ASSERT_EQ(::stat(folder.root.c_str(), &after), 0);
        // Only with both stamps unchanged does the attempt prove anything, because then the stamps
        // cannot give the new file away. Otherwise the file is removed and the next attempt starts
        // over.
        if (after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
            after.st_ctim.tv_sec == before.st_ctim.tv_sec) {
            EXPECT_EQ(find_all("A:\\*.*", 0x36).size(), listed.size() + 1);
            ASSERT_EQ(dos_delete("A:\\SECOND"), DOS_OK);
            return;
        }
        ::unlink((folder.root + "second").c_str());
    }
    FAIL() << "no two changes fell within one second";
}

} // namespace
