#include "register/disk_marker.h"

#include "frame/error_handlers.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"
#include "register_session.h"
#include "support/fat_tools.h"

#include <string>

namespace {

using DiskMarker = RegisterSession;

TEST_F(DiskMarker, CreatedMarkerIsEmptyHiddenSystemReadOnlyAndTheVolumeStaysClean) {
    make_image(1440);
    put_file("::/FILE.TXT", "x");
    EXPECT_TRUE(create_disk_marker("AB"));
    EXPECT_EQ(attributes_of("::/VRQAB"), "A  SHR");
    EXPECT_TRUE(
        contains(run_command("mdir -a -i '" + image + "' ::/VRQAB"), "VRQAB                0 "));
    // mdir without -a leaves out hidden files, so the missing name shows that the hidden attribute
    // took effect.
    EXPECT_FALSE(contains(run_command("mdir -i '" + image + "' ::/"), "VRQAB"));
    EXPECT_TRUE(volume_is_clean());
    char id[MARKER_ID_SIZE] = "?";
    EXPECT_TRUE(find_disk_marker(id));
    EXPECT_STREQ(id, "AB");
    EXPECT_FALSE(marker_write_in_progress());
    EXPECT_EQ(dos_open_file_count(), 0);
}

TEST_F(DiskMarker, OnlyNamesWithoutExtensionAreMarkers) {
    struct Case {
        std::vector<std::string> root;
        bool found;
        const char* id;
    };
    // With several candidates the first one put in the root wins: VRQ77 precedes VRQ0012, so 77
    // comes back. A bare VRQ counts too, with an empty ID.
    const Case cases[] = {
        {{"VRQ0012.TXT"}, false, ""},
        {{"VRQ0012.TXT", "VRQ0012"}, true, "0012"},
        {{"VRQ"}, true, ""},
        {{"OTHER", "VRQ77", "VRQ0012"}, true, "77"},
        {{}, false, ""},
    };
    for (const Case& c : cases) {
        make_image(360);
        for (const std::string& name : c.root) {
            put_file("::/" + name, "");
            set_attributes("::/" + name, "+h +s +r");
        }
        char id[MARKER_ID_SIZE] = "";
        EXPECT_EQ(find_disk_marker(id), c.found) << c.root.size();
        if (c.found) {
            EXPECT_STREQ(id, c.id);
        }
    }
}

TEST_F(DiskMarker, RemovingClearsTheProtectionAndDeletesTheFile) {
    make_image(720);
    put_file("::/VRQ07", "");
    set_attributes("::/VRQ07", "+h +s +r");
    remove_disk_marker("07");
    char id[MARKER_ID_SIZE] = "";
    EXPECT_FALSE(find_disk_marker(id));
    EXPECT_TRUE(volume_is_clean());
}

TEST_F(DiskMarker, AMarkerThatCannotBeDeletedIsADiskError) {
    make_image(720);
    // The root holds no VRQ07, so the delete fails. The row capture and the Enter are queued
    // before the call that opens the error box.
    look_at_row(11);
    keys("\r");
    EXPECT_THROW(remove_disk_marker("07"), DiskOperationAbandoned);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(contains(seen[0], " Disk operation error !")) << seen[0];
}

// A full root directory refuses the create without a device error; the command goes on.
TEST_F(DiskMarker, AFullRootDirectoryMakesTheCreateFailQuietly) {
    make_image(1440, 12, "-r 16"); // one sector of root entries, the label in the first
    // One 512-byte sector holds 16 entries of 32 bytes; the label and these 15 files leave no slot
    // for VRQAB.
    for (int i = 0; i < 15; ++i) {
        put_file("::/F" + std::to_string(i), "");
    }
    EXPECT_FALSE(create_disk_marker("AB"));
    char id[MARKER_ID_SIZE] = "";
    EXPECT_FALSE(find_disk_marker(id));
    EXPECT_EQ(keys_left(), 0);
    EXPECT_TRUE(volume_is_clean());
}

} // namespace
