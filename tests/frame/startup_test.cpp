/*
 * Changes the drive map in steps and detects again after each one, comparing the drive numbers
 * found, where 1 stands for A:. The steps build on each other: D: is added before C: to show the
 * gap, and filling C: then brings in both.
 */
#include "catalog/data_paths.h"
#include "frame/startup.h"
#include "settings/drives.h"
#include "support/headless_session.h"
#include "tui/quit_request.h"
#include "tui/window.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

using Startup = HeadlessSession;

// Detection writes to the shared equipment record; only its first removable_drive_count entries
// are copied.
std::vector<int16_t> found_drives() {
    detect_removable_drives();
    return std::vector<int16_t>(equipment.removable_drives,
                                equipment.removable_drives + equipment.removable_drive_count);
}

TEST_F(Startup, RemovableDrivesComeFromTheDriveMapAndStopAtTheFirstGap) {
    std::filesystem::create_directories(home + "drives");
    EXPECT_TRUE(found_drives().empty());
    write_home_file("drives/A", "");
    EXPECT_EQ(found_drives(), std::vector<int16_t>({1}));
    setenv("TAMSOLIN_DRIVE_B", "/dev/null", 1);
    EXPECT_EQ(found_drives(), std::vector<int16_t>({1, 2}));
    write_home_file("drives/D", "");
    EXPECT_EQ(found_drives(), std::vector<int16_t>({1, 2})) << "C: is missing, so D: is not probed";
    write_home_file("drives/C", "");
    EXPECT_EQ(found_drives(), std::vector<int16_t>({1, 2, 3, 4}));
    // Without this the variable would still supply B: and hide what the link does.
    unsetenv("TAMSOLIN_DRIVE_B");
    std::filesystem::create_symlink(home + "gone.img", home + "drives/B");
    EXPECT_EQ(found_drives(), std::vector<int16_t>({1, 2, 3, 4})) << "a dangling link is a drive";
}

} // namespace
