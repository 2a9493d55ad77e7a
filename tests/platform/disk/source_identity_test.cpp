#include "platform/disk/image/source_identity.h"
#include "support/fat_tools.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opening for both input and output keeps the existing contents, so the size stays the same. The
// stream closes on return, which puts the byte in the file before the caller sets the time.
void overwrite_byte(const std::string& path, std::streamoff at, char value) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(at);
    file.put(value);
}

TEST(SourceIdentity, AnImageIsKnownByItsSizeTimeAndLeadingSectors) {
    ScratchDir dir;
    std::string image = dir.path + "disk.img";
    make_fat_image(image, 1440, 12);
    std::optional<SourceIdentity> first = identify_source(image);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, SourceKind::IMAGE);
    EXPECT_EQ(first->size, 1474560u);
    std::string bytes = read_host_file(image);
    EXPECT_EQ(first->fingerprint, source_fingerprint(bytes.data(), SOURCE_FINGERPRINT_BYTES));
    EXPECT_NE(first->fingerprint, 0u);
    EXPECT_TRUE(same_identity(*first, *identify_source(image)));

    // A byte past the first two sectors changes the time only; one in the FAT sector also
    // changes the fingerprint.
    struct timespec old_times[2] = {{0, UTIME_OMIT}, {1000000000, 5}};
    overwrite_byte(image, SOURCE_FINGERPRINT_BYTES + 1, 'x');
    ASSERT_EQ(::utimensat(AT_FDCWD, image.c_str(), old_times, 0), 0);
    std::optional<SourceIdentity> second = identify_source(image);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->mtime_ns, 1000000000000000005);
    EXPECT_EQ(second->fingerprint, first->fingerprint);
    EXPECT_FALSE(same_identity(*first, *second));
    overwrite_byte(image, SOURCE_FINGERPRINT_BYTES - 1, 'x');
    ASSERT_EQ(::utimensat(AT_FDCWD, image.c_str(), old_times, 0), 0);
    std::optional<SourceIdentity> third = identify_source(image);
    ASSERT_TRUE(third);
    EXPECT_NE(third->fingerprint, second->fingerprint);
    EXPECT_EQ(third->mtime_ns, second->mtime_ns);
}

TEST(SourceIdentity, AShortFileIsHashedWholeAndAFolderHasNoFingerprint) {
    ScratchDir dir;
    std::string small = dir.path + "small.bin";
    std::ofstream(small) << "abc";
    std::optional<SourceIdentity> identity = identify_source(small);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->size, 3u);
    EXPECT_EQ(identity->fingerprint, source_fingerprint("abc", 3));

    std::filesystem::create_directory(dir.path + "folder");
    std::filesystem::create_symlink(dir.path + "folder", dir.path + "link");
    std::optional<SourceIdentity> folder = identify_source(dir.path + "link");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->kind, SourceKind::FOLDER);
    EXPECT_EQ(folder->size, 0u);
    EXPECT_EQ(folder->fingerprint, 0u);
}

TEST(SourceIdentity, MissingUnreadableAndOtherKindsHaveNone) {
    ScratchDir dir;
    std::string locked = dir.path + "locked.img";
    std::ofstream(locked) << "data";
    ::chmod(locked.c_str(), 0);
    std::filesystem::create_symlink(dir.path + "nowhere", dir.path + "dangling");
    // Root can read a file whatever its mode, so the locked file is checked for other users only.
    bool root = ::geteuid() == 0;
    for (const std::string& path : {dir.path + "missing.img", dir.path + "dangling",
                                    std::string("/dev/null"), std::string()}) {
        EXPECT_EQ(identify_source(path), std::nullopt) << path;
    }
    if (!root) {
        EXPECT_EQ(identify_source(locked), std::nullopt);
    }
}

} // namespace
