// Medium slots: numbers above the letters, each bound to a source by an OpenedMedium for its
// life and addressed by its root; no letter reaches one, and a slot let go holds nothing.
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/drive/drive.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/disk/medium/drive_medium.h"
#include "platform/disk/medium/drive_number.h"
#include "platform/host/system.h"
#include "support/fat_tools.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

struct TwoSources {
    ScratchDir scratch;
    std::string first = scratch.path + "first.img";
    std::string second = scratch.path + "second.img";
    TwoSources() {
        for (const std::string& image : {first, second}) {
            make_fat_image(image, 1440, 12);
        }
        make_host_file(scratch.path + "ONE.TXT", 1, "2001-02-03 04:05");
        make_host_file(scratch.path + "TWO.TXT", 2, "2001-02-03 04:05");
        mtools("mcopy -m", first, shell_quote(scratch.path + "ONE.TXT") + " ::ONE.TXT");
        mtools("mcopy -m", second, shell_quote(scratch.path + "TWO.TXT") + " ::TWO.TXT");
        // A: holds the second image: the slots must not read it through the letter.
        point_drive_a(second);
    }
};

uint8_t attributes_at(const std::string& path, DosError& result) {
    uint8_t attributes = 0;
    result = dos_get_attributes(path.c_str(), attributes);
    return attributes;
}

TEST(MediumSlot, EachOpenedMediumHasASlotOfItsOwnReachedByItsRootOnly) {
    TwoSources sources;
    CriticalErrorScript errors;
    int released = 0;
    {
        OpenedMedium one({sources.first, 0});
        OpenedMedium two({sources.second, 3});
        EXPECT_NE(one.slot, two.slot);
        for (const OpenedMedium* opened : {&one, &two}) {
            EXPECT_TRUE(is_medium_slot(opened->slot));
            EXPECT_GT(opened->slot, LETTER_DRIVES) << "above every letter";
            EXPECT_TRUE(drive_exists(opened->slot));
            EXPECT_FALSE(drive_overridden(opened->slot));
        }
        EXPECT_EQ(drive_root(one.slot), "1:");
        EXPECT_EQ(drive_partition(one.slot), 0);
        EXPECT_EQ(drive_partition(two.slot), 3);
        EXPECT_EQ(drive_partition(1), 0) << "A: keeps its own";
        EXPECT_EQ(drive_image_path(two.slot), sources.second);
        DosError result = DOS_OK;
        attributes_at(drive_root(one.slot) + "\\ONE.TXT", result);
        EXPECT_EQ(result, DOS_OK);
        attributes_at(drive_root(one.slot) + "\\TWO.TXT", result);
        EXPECT_EQ(result, DOS_ERR_FILE_NOT_FOUND) << "the slot reads its own source";
        attributes_at("A:\\TWO.TXT", result);
        EXPECT_EQ(result, DOS_OK) << "A: reads what the environment put there";
        released = one.slot;
    }
    EXPECT_FALSE(drive_exists(released));
    DosError result = DOS_OK;
    attributes_at(drive_root(released) + "\\ONE.TXT", result);
    EXPECT_EQ(result, DOS_ERR_FAIL) << "a slot let go holds nothing";
    ASSERT_EQ(errors.calls.size(), 1u);
    EXPECT_EQ(errors.calls[0].code, CRIT_NOT_READY);
    EXPECT_EQ(errors.calls[0].drive + 1, released) << "the handler hears which slot failed";
    // The letters past the drive map are no drives, and a digit past the slots names a host
    // file, as before.
    attributes_at("Z:\\ONE.TXT", result);
    EXPECT_EQ(result, DOS_ERR_INVALID_DRIVE);
    const char* rest = nullptr;
    EXPECT_EQ(drive_of_path("9:ONE.TXT", rest), 0);
    EXPECT_STREQ(rest, "9:ONE.TXT");
    EXPECT_EQ(drive_of_path("p:\\ONE.TXT", rest), 16);
    EXPECT_STREQ(rest, "\\ONE.TXT");
}

TEST(MediumSlot, SlotsRunOutAndAFailureOnOneIsToldWithoutItsRoot) {
    TwoSources sources;
    std::vector<std::unique_ptr<OpenedMedium>> held;
    for (int i = 0; i < MEDIUM_SLOTS; ++i) {
        held.push_back(std::make_unique<OpenedMedium>(MediumSource{sources.first, 0}));
    }
    EXPECT_THROW(OpenedMedium({sources.first, 0}), std::length_error);
    held.pop_back();
    OpenedMedium again({sources.first, 0});
    EXPECT_TRUE(drive_exists(again.slot)) << "a slot let go is taken again";

    std::string root = drive_root(again.slot);
    DiskError failure =
        disk_error_at(root + "\\SUB\\NOTES.TXT", DiskAction::READ, DOS_ERR_ACCESS_DENIED);
    EXPECT_EQ(failure.drive, again.slot);
    EXPECT_EQ(disk_error_line(failure),
              "cannot read \\SUB\\NOTES.TXT: access denied (DOS error 5)");
    EXPECT_EQ(disk_error_line(disk_error_at(root, DiskAction::OPEN, DOS_ERR_ACCESS_DENIED)),
              "cannot open the medium: access denied (DOS error 5)");
    EXPECT_EQ(disk_error_line(disk_error_at("A:\\X.TXT", DiskAction::READ, DOS_ERR_ACCESS_DENIED)),
              "cannot read A:\\X.TXT: access denied (DOS error 5)")
        << "a letter's path as before";
}

} // namespace
