#include "platform/disk/dos/dos_files.h"
#include "platform/disk/drive/drive.h"
#include "platform/disk/image/packed_medium.h"
#include "platform/disk/medium/drive_medium.h"
#include "support/headless_session.h"

#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

using DiskPlatformResetTest = HeadlessSession;

size_t open_descriptors() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

TEST_F(DiskPlatformResetTest, TheFileServicesResetClosesHostAndDriveFiles) {
    write_home_file("host.txt", "host");
    fs::create_directory(home + "folder");
    write_home_file("folder/ON_DRIVE.TXT", "drive");
    DriveOverride folder(1, home + "folder");
    size_t before = open_descriptors();
    int host = 0;
    int on_drive = 0;
    ASSERT_EQ(dos_open((home + "host.txt").c_str(), OPEN_READ, host), DOS_OK);
    ASSERT_EQ(dos_open("A:\\ON_DRIVE.TXT", OPEN_READ, on_drive), DOS_OK);
    ASSERT_EQ(open_descriptors(), before + 2);

    reset_dos_files();

    EXPECT_EQ(open_descriptors(), before) << "both descriptors closed";
    for (int handle : {host, on_drive}) {
        EXPECT_EQ(dos_close(handle), DOS_ERR_INVALID_HANDLE) << "handle " << handle;
    }
    int again = 0;
    EXPECT_EQ(dos_open("A:\\ON_DRIVE.TXT", OPEN_READ, again), DOS_OK) << "the drive still serves";
    EXPECT_EQ(dos_close(again), DOS_OK);
}

TEST_F(DiskPlatformResetTest, ASearchEndedByTheResetStaysEndedAfterNewSearches) {
    fs::create_directory(home + "folder");
    for (const char* name : {"folder/ONE.TXT", "folder/TWO.TXT", "folder/THREE.TXT"}) {
        write_home_file(name, "x");
    }
    DriveOverride folder(1, home + "folder");
    DosFindData old_search{};
    ASSERT_EQ(drive_find_first(1, "\\*.TXT", 0, old_search), DOS_OK);

    reset_drive_searches();

    EXPECT_EQ(drive_find_next(old_search), DOS_ERR_NO_MORE_FILES);
    DosFindData new_search{};
    ASSERT_EQ(drive_find_first(1, "\\*.TXT", 0, new_search), DOS_OK);
    EXPECT_EQ(drive_find_next(old_search), DOS_ERR_NO_MORE_FILES)
        << "the old record must not reach the new search in the same slot";
    EXPECT_EQ(drive_find_next(new_search), DOS_OK);
}

TEST_F(DiskPlatformResetTest, TheOverridesAndRefusalsResetsGiveTheDrivesBack) {
    fs::create_directory(home + "drives");
    write_home_file("linked.img", "x");
    fs::create_symlink(home + "linked.img", home + "drives/A");
    auto held = std::make_unique<DriveOverride>(1, home + "other.img", 2);
    note_medium_refusal(1, "damaged ImageDisk file");

    reset_drive_overrides();
    reset_packed_media();

    EXPECT_FALSE(drive_overridden(1));
    EXPECT_EQ(drive_partition(1), 0);
    EXPECT_EQ(drive_image_path(1), home + "linked.img");
    EXPECT_EQ(medium_refusal(1), "");
    held.reset();
    EXPECT_EQ(drive_image_path(1), home + "linked.img") << "the guard put back no override";
}

} // namespace
