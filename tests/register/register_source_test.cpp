#include "catalog/change_journal.h"
#include "catalog/data_paths.h"
#include "catalog/disk_sources.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/disk/medium/injected_faults.h"
#include "platform/host/system.h"
#include "register/register_source.h"
#include "register_session.h"
#include "support/fat_tools.h"
#include "support/record_builders.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// A session whose critical errors abandon the source at hand, as the verbs answer them.
struct RegisterSource : RegisterSession {
    std::string other_disk;  // a disk already in the catalogue, which must stay as it is
    std::string other_files; // and its files
    void SetUp() override {
        RegisterSession::SetUp();
        // Set after the base SetUp so that it replaces the handler installed there. The lambda
        // promises an int yet has no return statement: it relies on abandon_disk_operation not
        // coming back.
        dos_set_handlers(
            {nullptr, nullptr, [](int, uint16_t) -> int { abandon_disk_operation(); }});
        other_disk = disk_bytes({.id = "KEEP", .comment = "kept", .capacity_kb = 720});
        other_files = file_bytes({.name = "KEPT.TXT", .disk_id = "KEEP", .size = 5});
        write_home_file("QM_DISKS.DAT", other_disk);
        write_home_file("QM_FILES.DAT", other_files);
        make_image(1440);
        for (const char* name : {"::/A.TXT", "::/B.TXT", "::/C.TXT", "::/D.TXT"}) {
            put_file(name, "data");
        }
    }
    SourceRequest request(const char* id) const { return {id, "comment", true, false, image}; }
    // Nothing of the failed source in the catalogue: the other disk and its files alone.
    void expect_catalogue_as_before() const {
        // The disks file must match to the byte, but file records are counted by their deleted
        // flag, so slots that a rollback freed may stay in the file.
        EXPECT_EQ(read_home_file("QM_DISKS.DAT"), other_disk);
        std::vector<FileRecord> files = file_records();
        size_t in_use = 0;
        for (const FileRecord& record : files) {
            in_use += record.deleted == 0 ? 1 : 0;
        }
        // One record in use overall and one under KEEP together show that the survivor is the
        // planted file.
        EXPECT_EQ(in_use, 1u);
        EXPECT_EQ(records_of("KEEP").size(), 1u);
        EXPECT_EQ(find_disk_source("T1"), std::nullopt);
    }
};

TEST_F(RegisterSource, AFailureInTheScanTakesBackTheFilesAndTheMarkerAndPutsTheOldOneBack) {
    // OLD is not in the catalogue, so this marker does not stop the registration; it only has to
    // be there again after the failure.
    put_file("::/VRQOLD", "");
    set_attributes("::/VRQOLD", "+h +s +r");
    int files_told = 0;
    ScanProgress abandoning{nullptr,
                            [&](const char*) {
                                // The third of four files leaves at least one still to come, so
                                // the walk is cut off part way.
                                if (++files_told == 3) {
                                    abandon_disk_operation(); // as an Abort would, mid-walk
                                }
                            },
                            nullptr, nullptr};
    SourceResult result = register_source(request("T1"), abandoning);
    EXPECT_EQ(result.outcome, SourceOutcome::FAILED);
    EXPECT_EQ(result.step, RegisterStep::SCAN);
    expect_catalogue_as_before();
    // With -a mdir shows hidden entries too. Without it VRQOLD, which is hidden, would seem lost,
    // and a hidden VRQT1 left behind would go unnoticed.
    std::string root = run_command("mdir -a -i " + shell_quote(image) + " ::/");
    EXPECT_TRUE(contains(root, "VRQOLD")) << root;
    EXPECT_FALSE(contains(root, "VRQT1")) << root;
    EXPECT_TRUE(volume_is_clean());
    EXPECT_EQ(dos_open_file_count(), 0);

    // Tried again, the same source goes in whole.
    SourceResult again = register_source(request("T1"), {});
    EXPECT_EQ(again.outcome, SourceOutcome::REGISTERED);
    // The four data files only; the marker is not counted.
    EXPECT_EQ(again.files, 4u);
    EXPECT_EQ(again.marker, MarkerState::WRITTEN);
    expect_records_match_listing("T1");
    EXPECT_EQ(disk_records().size(), 2u);
    ASSERT_TRUE(find_disk_source("T1"));
    EXPECT_EQ(find_disk_source("T1")->path, image);
}

TEST_F(RegisterSource, AReplacementThatFailsMidScanKeepsTheDiskItWouldHaveReplaced) {
    SourceRequest replacing = request("KEEP");
    replacing.replace = true;
    int files_told = 0;
    ScanProgress abandoning{nullptr,
                            [&](const char*) {
                                if (++files_told == 3) {
                                    abandon_disk_operation();
                                }
                            },
                            nullptr, nullptr};
    SourceResult result = register_source(replacing, abandoning);
    EXPECT_EQ(result.outcome, SourceOutcome::FAILED);
    expect_catalogue_as_before();
    EXPECT_FALSE(std::filesystem::exists(data_paths.journal));

    SourceResult replaced = register_source(replacing, {});
    EXPECT_EQ(replaced.outcome, SourceOutcome::REGISTERED);
    expect_records_match_listing("KEEP");
    // Still one disk, so the new record took the place of the old one, and its comment changed
    // from "kept" to the request's.
    ASSERT_EQ(disk_records().size(), 1u);
    EXPECT_STREQ(disk_records()[0].comment, "comment");
    EXPECT_FALSE(std::filesystem::exists(data_paths.journal));
}

TEST_F(RegisterSource, AnImageTakenAwayMidScanLeavesNothingOfItInTheCatalogue) {
    // SUB is made after the four root files, so in directory order the walk comes to it only after
    // the rename at the second file and must then read an image that is gone.
    make_dir("::/SUB");
    put_file("::/SUB/E.TXT", "data");
    std::string away = home + "away.img";
    int files_told = 0;
    ScanProgress taking_away{nullptr,
                             [&](const char*) {
                                 if (++files_told == 2) {
                                     std::filesystem::rename(image, away);
                                 }
                             },
                             nullptr, nullptr};
    SourceResult result = register_source(request("T1"), taking_away);
    EXPECT_EQ(result.outcome, SourceOutcome::FAILED);
    EXPECT_EQ(result.step, RegisterStep::SCAN);
    expect_catalogue_as_before();
    EXPECT_EQ(dos_open_file_count(), 0);
}

TEST_F(RegisterSource, TheCatalogueAndTheMarkerDecideBeforeAnythingChanges) {
    // Comparing the whole image would reveal even a marker or a directory entry written before the
    // refusal.
    std::string before = read_host_file(image);
    // The ID of a disk in the catalogue, not asked to replace it.
    SourceResult taken = register_source(request("KEEP"), {});
    EXPECT_EQ(taken.outcome, SourceOutcome::ID_TAKEN);
    EXPECT_EQ(read_host_file(image), before);
    // A diskette that carries the marker of a registered disk.
    put_file("::/VRQKEEP", "");
    // T1 itself is free, so the marker alone decides here. The image was just changed by put_file,
    // which is why the catalogue files are compared and not the bytes in before.
    SourceResult known = register_source(request("T1"), {});
    EXPECT_EQ(known.outcome, SourceOutcome::ALREADY_REGISTERED);
    EXPECT_TRUE(known.known_by_marker);
    EXPECT_STREQ(known.known_id, "KEEP");
    EXPECT_EQ(read_home_file("QM_DISKS.DAT"), other_disk);
    EXPECT_EQ(read_home_file("QM_FILES.DAT"), other_files);
}

// The disk error that ended a source comes back in its result, for the caller to tell.
TEST_F(RegisterSource, AFailedSourceKeepsTheDiskErrorThatEndedIt) {
    install_disk_error_reporter(nullptr);
    arm_fault(FaultPoint::WRITE, 1, ENOSPC);
    SourceResult result = register_source(request("T1"), {});
    bool fired = fault_has_fired();
    disarm_fault();
    ASSERT_TRUE(fired);
    EXPECT_EQ(result.outcome, SourceOutcome::FAILED);
    ASSERT_TRUE(result.failure.has_value());
    EXPECT_EQ(disk_failure_kind(*result.failure), DiskFailure::DISK_FULL)
        << disk_error_line(*result.failure);
    expect_catalogue_as_before();

    SourceResult again = register_source(request("T1"), {});
    EXPECT_EQ(again.outcome, SourceOutcome::REGISTERED);
    EXPECT_FALSE(again.failure.has_value());
}

// Every call of the file layer and every sector write of the image failing in turn: a source
// reported as failed leaves nothing of itself, its marker neither; one reported registered
// is whole, remembered and marked. Either way no marker names a disk the catalogue lacks,
// and nothing is left for the next start to settle.
TEST_F(RegisterSource, FailingAtEveryCallTheSourceIsRegisteredWholeOrLeavesNothing) {
    // Answered as the verbs answer them: told to no one, a refused marker write goes on
    // without the marker, anything else abandons the source.
    install_disk_error_reporter([](const DiskError&) {});
    dos_set_handlers({nullptr, nullptr, [](int error_code, uint16_t) -> int {
                          if (error_code == CRIT_WRITE_PROTECTED && marker_write_in_progress()) {
                              return CRIT_ANSWER_FAIL;
                          }
                          abandon_disk_operation();
                      }});
    const std::string image_before = read_host_file(image);
    auto restore = [&] {
        write_home_file("QM_DISKS.DAT", other_disk);
        write_home_file("QM_FILES.DAT", other_files);
        std::filesystem::remove(home + "QM_SOURCES.TXT");
        write_home_file("a.img", image_before);
    };
    auto marker_of_image = [&] {
        std::string root = run_command("mdir -a -b -i " + shell_quote(image) + " ::/");
        size_t at = root.find("VRQ");
        return at == std::string::npos ? std::string()
                                       : root.substr(at + 3, root.find('\n', at) - at - 3);
    };
    const int errors[] = {EIO, ENOSPC, EACCES};
    int injected = 0;
    int registered = 0;
    for (FaultPoint point :
         {FaultPoint::OPEN, FaultPoint::READ, FaultPoint::WRITE, FaultPoint::SEEK,
          FaultPoint::RENAME, FaultPoint::FSYNC, FaultPoint::REMOVE, FaultPoint::SECTOR_READ,
          FaultPoint::SECTOR_WRITE}) {
        restore();
        arm_fault(point, 0, 0);
        ASSERT_EQ(register_source(request("T1"), {}).outcome, SourceOutcome::REGISTERED);
        int calls = fault_point_calls(point);
        disarm_fault();
        for (int nth = 1; nth <= calls; ++nth) {
            restore();
            arm_fault(point, nth, errors[nth % 3], nth % 2 == 0 ? WriteCut::HALF : WriteCut::NONE);
            SourceResult result = register_source(request("T1"), {});
            bool fired = fault_has_fired();
            disarm_fault();
            std::string what = "call " + std::to_string(nth) + " of " + std::to_string(calls) +
                               " at point " + std::to_string(static_cast<int>(point));
            injected += fired ? 1 : 0;
            EXPECT_FALSE(std::filesystem::exists(data_paths.journal)) << what;
            EXPECT_EQ(settle_unfinished_change([](const char*) {}), Recovery::NOTHING) << what;
            std::string marker = marker_of_image();
            if (result.outcome == SourceOutcome::REGISTERED) {
                ++registered;
                expect_records_match_listing("T1");
                EXPECT_EQ(disk_records().size(), 2u) << what;
                EXPECT_EQ(find_disk_source("T1").has_value(), result.remembered) << what;
                EXPECT_EQ(marker, result.marker == MarkerState::WRITTEN ? "T1" : "") << what;
            } else {
                EXPECT_EQ(result.outcome, SourceOutcome::FAILED) << what;
                expect_catalogue_as_before();
                EXPECT_EQ(marker, "") << what;
            }
            EXPECT_EQ(dos_open_file_count(), 0) << what;
        }
    }
    std::printf("%d failures injected, %d of them registered all the same\n", injected, registered);
    EXPECT_GT(injected, 0);
}

} // namespace
