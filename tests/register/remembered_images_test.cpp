// The menu program's commands that want the diskette of one disk find the disk's
// remembered image by themselves while it is unchanged, and know a diskette without marker
// by the remembered image the drive holds.
#include "register/remembered_images.h"

#include "archive/archive_listing.h"
#include "browse/browse_commands.h"
#include "browse/deletion.h"
#include "browse/disk_rows.h"
#include "browse/file_list.h"
#include "browse/file_rows.h"
#include "catalog/content_hashes.h"
#include "catalog/disk_sources.h"
#include "catalog/records.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/image/source_identity.h"
#include "register/directory_scan.h"
#include "register/new_disk.h"
#include "register/update_disk.h"
#include "register_session.h"
#include "support/fat_tools.h"
#include "support/record_builders.h"

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

struct RememberedImages : RegisterSession {
    std::string nowhere; // where drive A: points while the image is "not inserted"

    void SetUp() override {
        RegisterSession::SetUp();
        nowhere = home + "no-diskette";
    }

    // Disk T1 in the catalogue from the image, with or without marker, its image
    // remembered as it is now; then drive A: is emptied.
    void catalogue_t1(bool marked) {
        if (marked) {
            put_file("::/VRQT1", "");
            set_attributes("::/VRQT1", "+h +s +r");
        }
        ASSERT_EQ(scan_disk("T1"), ScanOutcome::COMPLETE);
        commit_scanned_files();
        write_home_file(
            "QM_DISKS.DAT",
            read_home_file("QM_DISKS.DAT") +
                disk_bytes({.id = "T1", .comment = "games", .capacity_kb = 1440, .free_bytes = 1}));
        remember_now();
        link_drive_a(nowhere);
    }

    // Takes the identity of the image as it stands at this moment; a test calls it again to have a
    // changed image accepted.
    void remember_now() const {
        std::optional<SourceIdentity> identity = identify_source(image);
        ASSERT_TRUE(identity);
        remember_disk_source({"T1", *identity, image});
    }

    // Queues a check and then the keys. The check runs when the program next waits for a key, with
    // the prompt on row 11, and the keys are read after it. The text is captured by value because
    // the action runs after this function has returned.
    void answer(const std::string& text, const std::string& typed) {
        action([text] {
            EXPECT_TRUE(contains(trimmed(row_text(11)), text))
                << "expected: " << text << "\nrow 11: " << trimmed(row_text(11));
        });
        keys(typed);
    }

    // Judges by mdir's exit status, which is not zero when the path is missing; -a is needed to
    // find hidden markers.
    bool image_lists(const std::string& dos_path) const {
        int status = 0;
        mtools("mdir -a", image, shell_quote(dos_path), &status);
        return status == 0;
    }
};

TEST_F(RememberedImages, TheImageIsInTheDriveForOneAccessOnlyWhileItIsUnchanged) {
    make_image(1440);
    put_file("::/GAME.EXE", "game");
    catalogue_t1(false);
    EXPECT_EQ(drive_image_path(1), "") << "the link points nowhere";
    {
        // The ID is given in lower case and still finds T1. The block bounds the object's life:
        // its destructor ends the access and points the drive nowhere again.
        RememberedImageInDrive held("t1");
        ASSERT_TRUE(held.held);
        EXPECT_EQ(drive_image_path(1), fs::canonical(image).string());
        char id[MARKER_ID_SIZE] = "";
        EXPECT_TRUE(identify_diskette(id)) << "known by its image, though without marker";
        EXPECT_STREQ(id, "T1");
        EXPECT_TRUE(diskette_is("T1"));
        EXPECT_FALSE(diskette_is("T2"));
    }
    EXPECT_EQ(drive_image_path(1), "") << "the access is over";

    put_file("::/NEW.TXT", "changed by mtools");
    EXPECT_FALSE(RememberedImageInDrive("T1").held) << "a changed image is never used";
    link_drive_a(image);
    char id[MARKER_ID_SIZE] = "";
    EXPECT_FALSE(identify_diskette(id)) << "nor taken for the disk";

    // The changed image is remembered anew first, so that the next refusal can only come from the
    // missing file and not from the earlier change.
    remember_now();
    link_drive_a(nowhere);
    fs::rename(image, home + "moved.img");
    EXPECT_FALSE(RememberedImageInDrive("T1").held) << "nor a vanished one";
    EXPECT_FALSE(RememberedImageInDrive("T9").held) << "nor one never remembered";
}

TEST_F(RememberedImages, TheArchiveListingAsksAsEverAndEnterListsTheRememberedImage) {
    ScratchDir scratch;
    make_host_file(scratch.path + "INSIDE.TXT", 1234, "2003-04-05 06:07");
    // Zipping from inside the folder stores the member as plain INSIDE.TXT, without a host path.
    run_command("cd " + shell_quote(scratch.path) + " && zip -q GAMES.ZIP INSIDE.TXT");
    make_image(1440);
    put_file("::/GAMES.ZIP", read_host_file(scratch.path + "GAMES.ZIP"));
    catalogue_t1(true);

    answer("Insert disk T1 for drive A:", "\r");
    action([] {
        bool listed = false;
        for (int row = 5; row < 22; ++row) {
            // The list shows names in lower case with the base padded to eight: "inside" has six
            // letters, so two blanks come before the dot.
            listed = listed || contains(row_text(row), "inside  .txt");
        }
        EXPECT_TRUE(listed) << "the member list of the remembered image";
    });
    keys("\x1b");
    open_archive_listing("\\", "GAMES.ZIP", "T1");
    // A dialog that never came up would leave its answer unread, so the count of keys is checked
    // after each command.
    EXPECT_EQ(keys_left(), 0);

    // This write changes the image's identity, so after Enter the drive still leads nowhere and
    // the program reports it as not ready; Esc then gives up.
    put_file("::/OTHER.TXT", "the image changed");
    answer("Insert disk T1 for drive A:", "\r");
    answer("Drive A: is not ready !", "\x1b"); // the user inserts by hand, as without it
    open_archive_listing("\\", "GAMES.ZIP", "T1");
    EXPECT_EQ(keys_left(), 0);
    EXPECT_EQ(dos_open_file_count(), 0);
}

TEST_F(RememberedImages, FileDeletionFindsTheImageAndRemembersItAsItIsAfterwards) {
    make_image(1440);
    put_file("::/A.TXT", std::string(3000, 'a'));
    put_file("::/B.TXT", "b");
    catalogue_t1(false); // the diskette has no marker: its image makes it the right one
    FileListEntry entry{};
    std::vector<FileRecord> records = records_of("T1");
    ASSERT_EQ(records.size(), 2u);
    copy_text_field(entry.name, "A.TXT", FILE_NAME_SIZE);
    copy_text_field(entry.disk_id, "T1", DISK_ID_SIZE);
    copy_text_field(entry.dir_path, "\\", DIR_PATH_SIZE);
    entry.record_index = 0;

    answer("Delete file A.TXT from database ?", "y");
    answer("Delete A:\\A.TXT from disk ?", "y");
    action([] { EXPECT_TRUE(contains(row_text(12), "Comment for disk T1")) << row_text(12); });
    keys("\r");
    EXPECT_EQ(delete_file_entry(entry), ShownChange::WRITTEN);
    EXPECT_EQ(keys_left(), 0);

    EXPECT_FALSE(image_lists("::/A.TXT"));
    EXPECT_TRUE(image_lists("::/B.TXT"));
    EXPECT_TRUE(volume_is_clean());
    EXPECT_EQ(disk_records().back().free_bytes, mdir_free_bytes(image));
    std::optional<DiskSource> source = find_disk_source("T1");
    ASSERT_TRUE(source);
    EXPECT_TRUE(same_identity(source->identity, *identify_source(image)))
        << "the image as the deletion left it is the one remembered";
    EXPECT_EQ(drive_image_path(1), "");
}

TEST_F(RememberedImages, DeletingTheDiskRemovesTheMarkerFromTheImageThenForgetsIt) {
    make_image(1440);
    put_file("::/A.TXT", "a");
    catalogue_t1(true);
    DiskListEntry entry{};
    copy_text_field(entry.disk_id, "T1", DISK_ID_SIZE);
    entry.record_index = 0;
    answer("Delete disk's ID: T1 ?", "y");
    answer("Insert disk for drive A:", "\r");
    EXPECT_EQ(delete_disk_entry(entry), ShownChange::WRITTEN);
    EXPECT_EQ(keys_left(), 0);
    EXPECT_FALSE(image_lists("::/VRQT1"));
    EXPECT_TRUE(volume_is_clean());
    EXPECT_FALSE(find_disk_source("T1"));
}

TEST_F(RememberedImages, CheckDiskAndUpdateKnowAMarkerlessImageTheDriveHolds) {
    make_image(1440);
    put_file("::/A.TXT", "a");
    catalogue_t1(false);
    link_drive_a(image); // inserted by hand: the image is the remembered one

    answer("Insert disk for drive A:", "\r");
    // Esc ends the check here, while Enter in the update below goes on to read the disk again.
    answer("This is disk T1", "\x1b");
    check_disk();
    EXPECT_EQ(keys_left(), 0);

    answer("Insert disk for drive A:", "\r");
    answer("This is disk T1", "\r");
    keys("\x1b"); // the disk comment as it was
    answer("Updating disk T1 completed !", "\r");
    update_disk();
    EXPECT_EQ(keys_left(), 0);
    // One record, not two: the update replaced the file's record instead of adding to it.
    EXPECT_EQ(records_of("T1").size(), 1u);
    EXPECT_FALSE(image_lists("::/VRQT1")) << "Update writes no marker";

    // Without a marker the image was known by its identity alone, so one write makes it a
    // stranger.
    put_file("::/B.TXT", "changed");
    answer("Insert disk for drive A:", "\r");
    answer("This disk is not marked !", "\r");
    check_disk();
    EXPECT_EQ(keys_left(), 0);
}

// With the drive empty both ask which disk is meant; an empty answer goes on with whatever
// the drive holds by then, as Repeat at the not-ready question would.
TEST_F(RememberedImages, AnEmptyDiskIdGoesOnWithTheDisketteInsertedMeanwhile) {
    make_image(1440);
    put_file("::/A.TXT", "a");
    catalogue_t1(true);
    struct Command {
        const char* name;
        void (*run)();
    };
    for (const Command& command : {Command{"Check disk", check_disk}, {"Update", update_disk}}) {
        SCOPED_TRACE(command.name);
        link_drive_a(nowhere);
        answer("Insert disk for drive A:", "\r");
        action([this] {
            EXPECT_TRUE(contains(row_text(12), " Enter disk ID ")) << row_text(12);
            link_drive_a(image);
        });
        keys("\r");
        answer("This is disk T1", "\x1b");
        command.run();
        EXPECT_EQ(keys_left(), 0);

        // Still empty: the drive is not ready, and Cancel there ends the command.
        link_drive_a(nowhere);
        answer("Insert disk for drive A:", "\r");
        action([] { EXPECT_TRUE(contains(row_text(12), " Enter disk ID ")) << row_text(12); });
        keys("  \r");
        answer("Drive A: is not ready !", "\x1b");
        command.run();
        EXPECT_EQ(keys_left(), 0);
    }
    EXPECT_EQ(records_of("T1").size(), 1u);
}

TEST_F(RememberedImages, NewDiskFromAnImageDriveRemembersTheImageAndAFolderDriveDoesNot) {
    make_image(1440);
    put_file("::/A.TXT", "a");
    // The ID is typed in lower case and registered as AB.
    keys("ab\r");
    answer("Insert disk for drive A:", "\r");
    keys("\r"); // the disk comment
    answer("Disk AB has been successfuly registered.", "\r");
    register_new_disk();
    EXPECT_EQ(keys_left(), 0);
    std::optional<DiskSource> source = find_disk_source("AB");
    ASSERT_TRUE(source);
    EXPECT_EQ(source->path, fs::canonical(image).string()) << "the image, not the drive's link";
    EXPECT_TRUE(same_identity(source->identity, *identify_source(image)));

    // A folder has no image behind it that could be remembered, yet the disk is registered all the
    // same and the source of AB stays.
    fs::create_directory(home + "folder");
    link_drive_a(home + "folder");
    keys("cd\r");
    answer("Insert disk for drive A:", "\r");
    keys("\r");
    answer("Disk CD has been successfuly registered.", "\r");
    register_new_disk();
    EXPECT_EQ(keys_left(), 0);
    EXPECT_FALSE(find_disk_source("CD"));
    EXPECT_TRUE(find_disk_source("AB"));
}

TEST_F(RememberedImages, NewDiskOverAnIdInUseDropsTheOldDisksHashes) {
    make_image(1440);
    put_file("::/A.TXT", "a");
    ASSERT_EQ(scan_disk("AB"), ScanOutcome::COMPLETE);
    commit_scanned_files();
    write_home_file("QM_DISKS.DAT", disk_bytes({.id = "AB", .comment = "old"}));
    const ContentHash other{"CD", "\\", "A.TXT", 1, 0, 7};
    store_content_hashes({{"AB", "\\", "A.TXT", 1, records_of("AB")[0].date, 7}, other});
    keys("ab\r");
    answer("Insert disk for drive A:", "\r");
    answer("Disk AB is already in the database.", "\r");
    answer("Insert the disk for drive A:", "\r");
    keys("\r"); // the disk comment
    answer("Disk AB has been successfuly registered.", "\r");
    register_new_disk();
    EXPECT_EQ(keys_left(), 0);
    EXPECT_EQ(load_content_hashes(), (std::vector<ContentHash>{other}));
    EXPECT_EQ(records_of("AB").size(), 1u);
}

} // namespace
