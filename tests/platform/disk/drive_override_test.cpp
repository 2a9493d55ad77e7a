#include "platform/disk/drive/drive.h"
#include "platform/disk/medium/drive_medium.h"
#include "support/headless_session.h"

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

using DriveOverrideTest = HeadlessSession;

TEST_F(DriveOverrideTest, AnOverrideWinsForItsLifeAndNestedOnesGiveWayInTurn) {
    fs::create_directory(home + "drives");
    write_home_file("linked.img", "x");
    write_home_file("first.img", "x");
    write_home_file("second.img", "x");
    // Drive 1 is letter A. The link and its target have different paths, so the last checks can
    // tell the medium path (drives/A) from the image path (linked.img).
    fs::create_symlink(home + "linked.img", home + "drives/A");
    EXPECT_FALSE(drive_exists(2));
    {
        DriveOverride first(1, home + "first.img");
        DriveOverride other_drive(2, home + "second.img");
        EXPECT_TRUE(drive_overridden(1));
        EXPECT_TRUE(drive_exists(2)) << "a drive without link or variable exists meanwhile";
        EXPECT_EQ(drive_image_path(1), home + "first.img");
        {
            setenv("TAMSOLIN_DRIVE_A", (home + "linked.img").c_str(), 1);
            DriveOverride second(1, home + "second.img");
            EXPECT_EQ(drive_medium_path(1), home + "second.img") << "also over the variable";
            // Has to go before the later fallback checks, where the variable would compete with
            // the link.
            unsetenv("TAMSOLIN_DRIVE_A");
        }
        EXPECT_EQ(drive_medium_path(1), home + "first.img");
    }
    EXPECT_FALSE(drive_overridden(1));
    EXPECT_FALSE(drive_exists(2));
    EXPECT_EQ(drive_medium_path(1), home + "drives/A");
    EXPECT_EQ(drive_image_path(1), home + "linked.img") << "links followed";
    fs::create_directory(home + "folder");
    DriveOverride folder(1, home + "folder");
    EXPECT_EQ(drive_image_path(1), "") << "a folder is no image";
}

TEST_F(DriveOverrideTest, ADriveHoldsAMediumWhenItsPathNamesSomethingThatExists) {
    fs::create_directory(home + "drives");
    EXPECT_FALSE(drive_holds_medium(1)) << "no link";
    fs::create_symlink(home + "gone.img", home + "drives/A");
    EXPECT_FALSE(drive_holds_medium(1)) << "a link to nothing";
    write_home_file("gone.img", "x");
    EXPECT_TRUE(drive_holds_medium(1));
    fs::create_directory(home + "folder");
    {
        DriveOverride folder(1, home + "folder");
        EXPECT_TRUE(drive_holds_medium(1)) << "a folder is a medium too";
        // Stacks on the folder override, which is still alive beneath it.
        DriveOverride missing(1, home + "missing.img");
        EXPECT_FALSE(drive_holds_medium(1)) << "the override wins over the link";
    }
    EXPECT_TRUE(drive_holds_medium(1));
}

} // namespace
