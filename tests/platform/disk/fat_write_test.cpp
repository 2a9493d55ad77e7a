// Writes on FAT images, each checked by the real tools: fsck.fat -n must stay clean and
// mtools must see what was written.
#include "platform/disk/dos/dos_files.h"
#include "support/fat_tools.h"

#include <gtest/gtest.h>

namespace {

struct WriteCase {
    const char* name;
    int kilobytes;
    int fat_bits;
};

const WriteCase WRITE_FORMATS[] = {
    {"360K", 360, 12},
    {"1440K", 1440, 12},
    {"FAT16 20M", 20480, 16},
};

// A fresh, empty volume on drive A: for each test, so no test depends on what another one wrote.
struct ImageOnA {
    ScratchDir scratch;
    std::string image = scratch.path + "disk.img";
    explicit ImageOnA(const WriteCase& format) {
        make_fat_image(image, format.kilobytes, format.fat_bits);
        point_drive_a(image);
    }
    void expect_clean() const {
        std::string report;
        EXPECT_TRUE(fsck_clean(image, &report)) << report;
    }
};

// Returns the error of the create, or else the result of the close. A failed or short write is
// recorded as a test failure but does not change the result. Empty content makes no write call at
// all.
int create_file(const char* path, uint8_t attributes, const std::string& content) {
    int handle = 0;
    int result = dos_create(path, attributes, handle);
    if (result != DOS_OK) {
        return result;
    }
    // Written in uneven pieces so that clusters fill across calls.
    for (size_t at = 0; at < content.size();) {
        // Pieces are 1000 to 1076 bytes, the last one cut to what is left. The first is 1000; at
        // offset 1000 the remainder by 77 is 76, so the second is 1076 and the third starts at
        // 2076.
        uint32_t piece =
            static_cast<uint32_t>(std::min<size_t>(content.size() - at, 1000 + at % 77));
        uint32_t done = 0;
        EXPECT_EQ(dos_write(handle, content.data() + at, piece, done), DOS_OK);
        EXPECT_EQ(done, piece);
        at += piece;
    }
    return dos_close(handle);
}

std::string patterned(size_t size) {
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        // Two letters alternate, and the pair moves on by one every 97 bytes: A and N at first, B
        // and O from byte 97. The pattern repeats only after 2522 bytes, so data stored one
        // 512-byte sector off does not match.
        text += static_cast<char>('A' + (i * 13 + i / 97) % 26);
    }
    return text;
}

class FatWrites : public ::testing::TestWithParam<WriteCase> {};

TEST_P(FatWrites, CreatedMarkerCarriesItsAttributes) {
    ImageOnA a(GetParam());
    ASSERT_EQ(create_file("A:\\VRQ0012", 0, ""), DOS_OK);
    // 0x27 is read-only, hidden, system and archive together. As a search mask it finds the marker
    // again, while mask 0 passes over it as hidden and system.
    ASSERT_EQ(dos_set_attributes("A:\\VRQ0012", 0x27), DOS_OK);
    std::string attributes = mtools("mattrib", a.image, "::VRQ0012");
    EXPECT_NE(attributes.find("A  SHR"), std::string::npos) << attributes;
    a.expect_clean();
    DosFindData found{};
    ASSERT_EQ(dos_find_first("A:\\VRQ*", 0x27, found), DOS_OK);
    EXPECT_STREQ(found.name, "VRQ0012");
    EXPECT_EQ(found.attributes, 0x27);
    EXPECT_EQ(found.size, 0u);
    EXPECT_EQ(dos_find_first("A:\\VRQ*", 0x00, found), DOS_ERR_NO_MORE_FILES);
    // A read-only file is neither deleted nor recreated; clearing the bits lets it go.
    EXPECT_EQ(dos_delete("A:\\VRQ0012"), DOS_ERR_ACCESS_DENIED);
    ASSERT_EQ(dos_set_attributes("A:\\VRQ0012", ATTR_ARCHIVE), DOS_OK);
    EXPECT_EQ(dos_delete("A:\\VRQ0012"), DOS_OK);
    EXPECT_EQ(dos_find_first("A:\\VRQ*", 0x27, found), DOS_ERR_NO_MORE_FILES);
    a.expect_clean();
}

TEST_P(FatWrites, WrittenDataReadsBackThroughMtype) {
    ImageOnA a(GetParam());
    ASSERT_EQ(create_file("A:\\LIST.TXT", 0, patterned(23456)), DOS_OK);
    a.expect_clean();
    EXPECT_TRUE(mtools("mtype", a.image, "::LIST.TXT") == patterned(23456));
    // Creating it again truncates, and the freed clusters count as free again.
    DiskFreeSpace before{};
    // Taken while the long version still occupies its clusters; the five bytes that replace it
    // need just one.
    ASSERT_EQ(dos_get_free_space(1, before), DOS_OK);
    ASSERT_EQ(create_file("A:\\LIST.TXT", 0, "short"), DOS_OK);
    DiskFreeSpace after{};
    ASSERT_EQ(dos_get_free_space(1, after), DOS_OK);
    EXPECT_GT(after.free_clusters, before.free_clusters);
    EXPECT_EQ(mtools("mtype", a.image, "::LIST.TXT"), "short");
    EXPECT_EQ(uint64_t{after.free_clusters} * after.sectors_per_cluster * after.bytes_per_sector,
              mdir_free_bytes(a.image));
    a.expect_clean();
}

TEST_P(FatWrites, FilesInASubdirectoryThatMustGrow) {
    ImageOnA a(GetParam());
    mtools("mmd", a.image, "::SUB");
    // With "." and ".." the folder ends at 72 entries of 32 bytes, 2304 bytes in all, so it
    // outgrows its first cluster on the way. File sizes run from 0 to 759 bytes, and the first
    // file therefore owns no cluster.
    for (int i = 0; i < 70; ++i) {
        std::string path = "A:\\SUB\\FILE" + std::to_string(i) + ".DAT";
        ASSERT_EQ(create_file(path.c_str(), 0, patterned(static_cast<size_t>(i * 11))), DOS_OK)
            << path;
    }
    a.expect_clean();
    EXPECT_TRUE(mtools("mtype", a.image, "::SUB/FILE69.DAT") == patterned(69 * 11));
    auto listing = mdir_tree(a.image);
    EXPECT_EQ(listing["/SUB"].size(), 72u); // with "." and ".."
}

TEST_P(FatWrites, DeleteFreesTheChainAndTheLongName) {
    ImageOnA a(GetParam());
    std::string host = a.scratch.path + "big.bin";
    make_host_file(host, 50000, "2000-01-01 00:00");
    mtools("mcopy", a.image, shell_quote(host) + " '::A rather long name.bin'");
    // Measured after the copy, so that the difference later is exactly what the delete gave back.
    uint64_t free_before = mdir_free_bytes(a.image);
    ASSERT_EQ(dos_delete("A:\\ARATHE~1.BIN"), DOS_OK);
    a.expect_clean();
    DiskFreeSpace space{};
    ASSERT_EQ(dos_get_free_space(1, space), DOS_OK);
    uint64_t cluster = uint64_t{space.sectors_per_cluster} * space.bytes_per_sector;
    // The file's size is rounded up to whole clusters: with 1024-byte clusters, 50000 bytes take
    // 49 of them, and 50176 bytes must come free.
    EXPECT_EQ(mdir_free_bytes(a.image), free_before + (50000 + cluster - 1) / cluster * cluster);
    auto listing = mdir_tree(a.image);
    EXPECT_TRUE(listing["/"].empty());
    // No long-name piece is left behind (fsck would call it orphaned; mdir would list it).
    EXPECT_EQ(mtools("mdir -a", a.image, "::").find("rather"), std::string::npos);
    EXPECT_EQ(dos_delete("A:\\ARATHE~1.BIN"), DOS_ERR_FILE_NOT_FOUND);
    // The long name's characters stay on the disk, but only in entries marked deleted.
    std::string bytes = read_host_file(a.image);
    // Long names are stored as 16-bit characters, so "rat" has a zero after each letter. The
    // explicit length is needed because the string would otherwise end at the first zero.
    const std::string piece("r\0a\0t\0", 6);
    size_t at = bytes.find(piece);
    ASSERT_NE(at, std::string::npos);
    // Directory entries are 32 bytes and aligned, so taking off the remainder leads from the match
    // to the first byte of its entry, where 0xE5 marks it deleted. For this name the piece starts
    // at byte 5 of the entry.
    EXPECT_EQ(static_cast<uint8_t>(bytes[at - at % 32]), 0xE5);
}

TEST_P(FatWrites, RenameWithinAndAcrossDirectories) {
    ImageOnA a(GetParam());
    mtools("mmd", a.image, "::DEST");
    std::string host = a.scratch.path + "long name file.txt";
    make_host_file(host, 3000, "2000-01-01 00:00");
    mtools("mcopy", a.image, shell_quote(host) + " ::");
    // The source is named by its alias. The second rename then moves the entry to another
    // directory, and the content must survive both.
    ASSERT_EQ(dos_rename("A:\\LONGNA~1.TXT", "A:\\SHORT.TXT"), DOS_OK);
    ASSERT_EQ(dos_rename("A:\\SHORT.TXT", "A:\\DEST\\MOVED.TXT"), DOS_OK);
    a.expect_clean();
    EXPECT_TRUE(mtools("mtype", a.image, "::DEST/MOVED.TXT") == read_host_file(host));
    // Moving a folder beneath itself would cut it off from the root in a loop, so it has to be
    // refused.
    EXPECT_EQ(dos_rename("A:\\DEST", "A:\\DEST\\INNER"), DOS_ERR_ACCESS_DENIED);
}

INSTANTIATE_TEST_SUITE_P(Images, FatWrites, ::testing::ValuesIn(WRITE_FORMATS),
                         [](const auto& param_info) {
                             std::string name = param_info.param.name;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST(FatWrite, FullRootDirectoryFailsWithoutDeviceError) {
    ImageOnA a(WRITE_FORMATS[1]);
    CriticalErrorScript errors;
    int created = 0;
    int result = DOS_OK;
    // Empty files take directory entries but no clusters, so the root fills up while the data area
    // stays free. The counter also names the next file: F0.TXT to F222.TXT succeed and F223.TXT is
    // the one refused.
    while ((result = create_file(("A:\\F" + std::to_string(created) + ".TXT").c_str(), 0, "")) ==
           DOS_OK) {
        ++created;
    }
    EXPECT_EQ(created, 224 - 1); // the label takes one root entry
    EXPECT_EQ(result, DOS_ERR_ACCESS_DENIED);
    // A full directory is an ordinary DOS error and must not raise a critical error.
    EXPECT_TRUE(errors.calls.empty());
    a.expect_clean();
}

// An image file that ends before its volume does, on a disk with no room to grow it: the
// data of a write cannot be stored, and the volume is left as it was, its chains and
// sizes agreeing.
TEST(FatWrite, AFailedDataWriteLeavesTheVolumeConsistent) {
    ScratchDir scratch;
    std::string full = scratch.path + "full/";
    run_command("mkdir -p " + full);
    int status = 0;
    // Mounting usually needs privileges. The status is collected so that a refusal skips the test,
    // at a point where there is nothing to unmount yet.
    run_command("mount -t tmpfs -o size=64k tmpfs " + full + " 2>/dev/null", &status);
    if (status != 0) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    std::string whole = scratch.path + "whole.img";
    make_fat_image(whole, 1440, 12);
    // One boot sector, two FATs of 9 sectors and 14 root sectors make 33 sectors, or 16896 bytes.
    // Keeping 17408 bytes keeps 34 sectors, which leaves one 512-byte cluster of data.
    std::string image = full + "short.img";
    // The data area begins at 16896 bytes: the first cluster is there, the rest is not.
    run_command("head -c 17408 " + whole + " > " + image + " && head -c 30000 /dev/zero > " + full +
                "spare; cat /dev/zero > " + full + "filler 2>/dev/null; true");
    point_drive_a(image);
    {
        CriticalErrorScript errors; // answers Fail
        int handle = 0;
        // Creating the file touches only the FATs and the root directory, which lie inside the
        // shortened image, and the first five bytes fit the one cluster present.
        ASSERT_EQ(dos_create("A:\\LIST.TXT", ATTR_ARCHIVE, handle), DOS_OK);
        uint32_t done = 0;
        EXPECT_EQ(dos_write(handle, "first", 5, done), DOS_OK);
        std::string more(2000, 'x');
        // 2005 bytes would need four clusters, three of them past the end of the image file, and
        // the filler has taken the room to extend it.
        EXPECT_NE(dos_write(handle, more.data(), 2000, done), DOS_OK);
        dos_close(handle);
        EXPECT_FALSE(errors.calls.empty());
    }
    // The copy goes outside the full tmpfs, where it can be extended with zeros to the size the
    // volume claims before fsck looks at it. Unmounting comes after the copy, since the contents
    // of a tmpfs vanish with it.
    std::string copy = scratch.path + "copy.img";
    run_command("cp " + image + " " + copy + " && truncate -s 1440K " + copy + "; umount " + full);
    std::string report;
    EXPECT_TRUE(fsck_clean(copy, &report)) << report;
}

} // namespace
