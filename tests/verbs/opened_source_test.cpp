// A verb reads its source in a medium slot: the drives, the drive map, the equipment and the
// current drive stay what the menu program had, during the registration and after it.
#include "catalog/content_hashes.h"
#include "catalog/data_paths.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/drive/drive.h"
#include "platform/disk/hash/file_content_hash.h"
#include "platform/disk/medium/drive_medium.h"
#include "platform/disk/medium/drive_number.h"
#include "platform/host/system.h"
#include "register/register_session.h"
#include "register/register_source.h"
#include "settings/drives.h"
#include "support/fat_tools.h"
#include "tui/window.h"
#include "verb_run.h"
#include "verbs/register_verb.h"

#include <filesystem>
#include <set>
#include <string>

namespace {

// The menu program's state as a verb must find and leave it: A: linked to the session's
// image holding MENU.TXT, B: to a folder, B: current, a mouse, two removable drives.
struct OpenedSource : RegisterSession {
    std::string source; // the image the verb registers, beside the program folder
    std::string a_bytes;

    void SetUp() override {
        RegisterSession::SetUp();
        make_image(1440);
        put_file("::/MENU.TXT", "the menu's diskette");
        a_bytes = read_host_file(image);
        std::filesystem::create_directory(home + "folder");
        std::filesystem::create_symlink(home + "folder", home + "drives/B");
        set_equipment(
            {.removable_drives = {1, 2}, .removable_drive_count = 2, .mouse_present = true});
        set_current_drive(2);
        std::filesystem::create_directory(home + "host");
        source = home + "source.img";
        make_two_file_diskette(source, home + "host/");
    }

    // Nothing the menu program sees of its drives has changed.
    void expect_drives_as_set(const std::string& when) const {
        EXPECT_EQ(current_drive, 2) << when;
        EXPECT_EQ(equipment.removable_drive_count, 2) << when;
        EXPECT_EQ(equipment.removable_drives[0], 1) << when;
        EXPECT_EQ(equipment.removable_drives[1], 2) << when;
        EXPECT_TRUE(equipment.mouse_present) << when;
        EXPECT_FALSE(drive_overridden(1)) << when;
        EXPECT_EQ(drive_medium_path(1), home + "drives/A") << when;
        EXPECT_EQ(drive_image_path(1), image) << when;
        EXPECT_EQ(drive_medium_path(2), home + "drives/B") << when;
        // A: answers with the menu's diskette.
        DosFindData found{};
        std::set<std::string> names;
        for (DosError result = dos_find_first("A:\\*.*", ATTR_ARCHIVE, found); result == DOS_OK;
             result = dos_find_next(found)) {
            names.insert(found.name);
        }
        EXPECT_EQ(names, std::set<std::string>{"MENU.TXT"}) << when;
    }
};

TEST_F(OpenedSource, TheRegisterVerbReadsAndMarksItsSourceAndLeavesTheDrivesAsTheyWere) {
    RegisterOptions options;
    options.words = {"S1", source};
    int code = run_register_verb(options);
    // The verb's start takes its save areas for the life of its process; this one goes on.
    mem_free(save_areas().dialog);
    mem_free(save_areas().work);
    set_save_areas({nullptr, nullptr});
    ASSERT_EQ(code, 0);
    expect_drives_as_set("after the verb");
    EXPECT_EQ(read_host_file(image), a_bytes) << "no marker, no byte on A:'s diskette";
    std::string marker;
    EXPECT_EQ(catalogued(records_of("S1")), listed(source, marker));
    EXPECT_EQ(marker, "VRQS1");
    ASSERT_EQ(disk_records().size(), 1u);
    EXPECT_EQ(disk_records()[0].capacity_kb, 1440);
    // The content hashes are those of the source's files, read through its slot.
    std::string hashes = read_home_file(HASHES_FILE_NAME);
    std::set<std::string> hashed;
    for (size_t at = 0; at + HASH_RECORD_SIZE <= hashes.size(); at += HASH_RECORD_SIZE) {
        ContentHash hash;
        ASSERT_TRUE(decode_hash_record(reinterpret_cast<const uint8_t*>(hashes.data() + at), hash));
        EXPECT_EQ(hash.hash, hash_host_file(home + "host/" + hash.name)) << hash.name;
        hashed.insert(hash.disk_id + hash.dir_path + hash.name);
    }
    EXPECT_EQ(hashed, (std::set<std::string>{"S1\\GAME.EXE", "S1\\SUB\\NOTES.TXT"}));
    for (int slot = FIRST_MEDIUM_SLOT; slot < DRIVE_NUMBERS; ++slot) {
        EXPECT_FALSE(drive_exists(slot)) << "slot " << slot << " let go";
    }
}

TEST_F(OpenedSource, WhileTheStepsReadTheSlotEveryDriveAnswersAsBefore) {
    OpenedMedium opened({source, 0});
    SourceRequest request{"S2", "", true, false, source};
    request.medium = {static_cast<int16_t>(opened.slot)};
    int files_told = 0;
    ScanProgress looking{nullptr,
                         [&](const char*) {
                             ++files_told;
                             expect_drives_as_set("during the scan");
                         },
                         nullptr, nullptr};
    SourceResult result = register_source(request, looking);
    ASSERT_EQ(result.outcome, SourceOutcome::REGISTERED) << result.problem;
    EXPECT_EQ(result.marker, MarkerState::WRITTEN);
    EXPECT_EQ(files_told, 2) << "GAME.EXE and SUB\\NOTES.TXT";
    std::string marker;
    EXPECT_EQ(catalogued(records_of("S2")), listed(source, marker));
    EXPECT_EQ(marker, "VRQS2");
    EXPECT_EQ(read_host_file(image), a_bytes);
}

} // namespace
