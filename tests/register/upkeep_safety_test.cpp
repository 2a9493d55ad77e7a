// The catalogue steps of the upkeep verbs (update from a source, a disk's removal, its
// rename), each run once for every call it makes to the host file layer with that call
// failing: the step gives up with a disk error or completes, and once the journal is
// settled as the next start settles it every database file holds whole records and the
// catalogue is as before the step or as after it, each content hash left one of a live
// file, and the archive members indexed the disk's as before or as after.
#include "catalog/archive_index.h"
#include "catalog/change_journal.h"
#include "catalog/content_hashes.h"
#include "catalog/disk_rename.h"
#include "catalog/records.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/disk/medium/drive_medium.h"
#include "platform/disk/medium/injected_faults.h"
#include "register/directory_scan.h"
#include "register/update_source.h"
#include "register_session.h"
#include "support/fat_tools.h"
#include "support/fault_loop.h"
#include "support/kill_harness.h"
#include "support/record_builders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int OTHER_DISKS = 20;
constexpr int OTHER_FILES = 200;
constexpr int FREE_SLOTS = 10;
constexpr int ERRORS[] = {EIO, ENOSPC, EACCES};

void no_report(const DiskError&) {}

struct UpkeepSafety : RegisterSession {
    std::string disks;
    std::string files;
    std::string hashes;
    std::string members;

    // A ZIP of `names` (each holding its name), made by zip, on the image at `dos_path`.
    void put_zip(const std::string& dos_path, const std::vector<std::string>& names) {
        std::string folder = home + "zip/";
        std::filesystem::create_directories(folder);
        std::string list;
        for (const std::string& name : names) {
            std::ofstream(folder + name) << name;
            list += " " + name;
        }
        run_command("cd " + shell_quote(folder) + " && rm -f P.ZIP && zip -q -X P.ZIP" + list);
        put_file(dos_path, read_host_file(folder + "P.ZIP"));
        std::filesystem::remove_all(folder);
    }

    // AB catalogued from the image with commented files and hashes, among other disks;
    // then the image changes.
    void SetUp() override {
        RegisterSession::SetUp();
        install_disk_error_reporter(no_report);
        make_image(720);
        make_dir("::/SUB");
        for (int i = 0; i < 12; ++i) {
            put_file((i % 2 ? "::/SUB/F" : "::/F") + std::to_string(i) + ".TXT",
                     std::string(static_cast<size_t>(i) * 300, 'x'));
        }
        put_zip("::/SUB/PACK.ZIP", {"ONE.TXT", "TWO.TXT"});
        OtherDisks other = other_disks(OTHER_DISKS, OTHER_FILES, FREE_SLOTS);
        write_home_file("QM_FILES.DAT", other.files);
        // AB gets an index of its archive, which every later scan of it keeps.
        ASSERT_EQ(scan_indexing_archives("AB"), ScanOutcome::COMPLETE);
        commit_scanned_files();
        std::string bytes = read_home_file("QM_FILES.DAT");
        std::vector<ContentHash> kept;
        for (size_t at = 0; at < bytes.size(); at += FILE_RECORD_SIZE) {
            auto* raw = reinterpret_cast<uint8_t*>(bytes.data() + at);
            FileRecord record{};
            decode_file_record(raw, record);
            if (std::string(record.disk_id) != "AB") {
                continue;
            }
            copy_text_field(record.comment, (std::string("about ") + record.name).c_str(),
                            FILE_COMMENT_SIZE);
            encode_file_record(record, raw);
            kept.push_back({"AB", record.dir_path, record.name, record.size, record.date, 7});
        }
        write_home_file("QM_FILES.DAT", bytes);
        write_home_file("QM_DISKS.DAT",
                        other.disks + disk_bytes({.id = "AB", .comment = "Work disk"}));
        store_content_hashes(kept);
        put_file("::/SUB/NEW.TXT", "new");
        mtools("mdel", image, "::/F0.TXT");
        put_zip("::/SUB/PACK.ZIP", {"ONE.TXT", "TWO.TXT", "THREE.TXT"});
        members = read_home_file(MEMBERS_FILE_NAME);
        disks = read_home_file("QM_DISKS.DAT");
        files = read_home_file("QM_FILES.DAT");
        hashes = read_home_file(HASHES_FILE_NAME);
    }

    void TearDown() override {
        install_disk_error_reporter(nullptr);
        RegisterSession::TearDown();
    }

    void restore() const {
        write_home_file("QM_DISKS.DAT", disks);
        write_home_file("QM_FILES.DAT", files);
        write_home_file(HASHES_FILE_NAME, hashes);
        write_home_file(MEMBERS_FILE_NAME, members);
        std::filesystem::remove(home + "QM_JRNL.DAT");
    }

    // The live records of every disk, as sorted texts.
    std::vector<std::string> catalogue() const {
        std::vector<std::string> texts;
        for (const DiskRecord& disk : disk_records()) {
            if (disk.deleted == 0) {
                texts.push_back(std::string("disk ") + disk.disk_id + "|" + disk.comment + "|" +
                                std::to_string(disk.capacity_kb) + "|" +
                                std::to_string(disk.free_bytes));
            }
        }
        for (const FileRecord& file : file_records()) {
            if (file.deleted == 0) {
                texts.push_back(std::string(file.disk_id) + "|" + file.dir_path + file.name + "|" +
                                std::to_string(file.size) + "|" + file.comment);
            }
        }
        for_each_indexed_archive([](const uint8_t*) { return true; },
                                 [&](const uint8_t* archive, const ArchiveContents& contents) {
                                     for (const IndexedMember& member : contents.members) {
                                         texts.push_back(
                                             std::string("member ") + file_record_disk_id(archive) +
                                             "|" + archive_path_of(archive) + "|" + member.path);
                                     }
                                 });
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    // Each hash left is one of a live file, once.
    void expect_hashes_fit(const std::string& what) const {
        std::string bytes = read_home_file(HASHES_FILE_NAME);
        EXPECT_TRUE(holds_whole_records(bytes, HASH_RECORD_SIZE)) << what;
        std::vector<FileRecord> live = file_records();
        std::vector<std::string> places;
        for (size_t at = 0; at + HASH_RECORD_SIZE <= bytes.size(); at += HASH_RECORD_SIZE) {
            ContentHash hash;
            if (!decode_hash_record(reinterpret_cast<const uint8_t*>(bytes.data() + at), hash)) {
                continue;
            }
            std::string place = hash.disk_id + hash.dir_path + hash.name;
            EXPECT_EQ(std::count(places.begin(), places.end(), place), 0) << what << ": " << place;
            places.push_back(place);
            EXPECT_TRUE(std::any_of(live.begin(), live.end(),
                                    [&](const FileRecord& file) {
                                        return file.deleted == 0 && hash_fits_record(hash, file);
                                    }))
                << what << ": " << place;
        }
    }

    // The step once unfailed, counting its calls, then once for each call at each point
    // with that call failing; each run is settled as the next start does and checked.
    void fail_at_every_call(const std::function<void()>& step) {
        std::vector<std::string> before = catalogue();
        restore();
        arm_fault(FaultPoint::OPEN, 0, 0);
        step();
        std::vector<int> calls;
        for (FaultPoint point : host_file_points()) {
            calls.push_back(fault_point_calls(point));
        }
        disarm_fault();
        std::vector<std::string> after = catalogue();
        ASSERT_NE(after, before);
        // The disk's archive has its members, for every failure to keep or to lose.
        ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](const std::string& text) {
            return text.starts_with("member AB|\\SUB\\PACK.ZIP|");
        }));
        int injected = 0;
        int as_before = 0;
        std::vector<FaultPoint> points = host_file_points();
        for (size_t p = 0; p < points.size(); ++p) {
            for (int nth = 1; nth <= calls[p]; ++nth) {
                std::string what = std::string("call ") + std::to_string(nth) + " of " +
                                   std::to_string(calls[p]) + " at point " + std::to_string(p);
                restore();
                WriteCut cut = points[p] == FaultPoint::WRITE && nth % 2 == 0 ? WriteCut::HALF
                                                                              : WriteCut::NONE;
                arm_fault(points[p], nth, ERRORS[nth % 3], cut);
                try {
                    step();
                } catch (const DiskOperationAbandoned&) {
                    // Given up: the next start settles what it left.
                }
                injected += fault_has_fired() ? 1 : 0;
                disarm_fault();
                EXPECT_TRUE(holds_whole_records(read_home_file("QM_DISKS.DAT"), DISK_RECORD_SIZE))
                    << what;
                EXPECT_TRUE(holds_whole_records(read_home_file("QM_FILES.DAT"), FILE_RECORD_SIZE))
                    << what;
                cut_stray_side_tail(MEMBERS_SIDE_FILE);
                EXPECT_NE(settle_unfinished_change([](const char*) {}), Recovery::DISCARDED)
                    << what;
                EXPECT_FALSE(std::filesystem::exists(home + "QM_JRNL.DAT")) << what;
                std::vector<std::string> now = catalogue();
                EXPECT_TRUE(now == before || now == after) << what;
                as_before += now == before ? 1 : 0;
                expect_hashes_fit(what);
            }
        }
        restore();
        std::printf("%d failing calls: %d left the catalogue as before, the rest as after\n",
                    injected, as_before);
        EXPECT_GT(injected, 0);
    }
};

TEST_F(UpkeepSafety, UpdateFromASourceFailingAtEveryCall) {
    fail_at_every_call([this] {
        UpdateRequest request{"AB", nullptr, image};
        UpdateResult result = update_source(request, ScanProgress{});
        if (result.outcome != UpdateOutcome::UPDATED) {
            abandon_disk_operation();
        }
    });
}

TEST_F(UpkeepSafety, UpdateFromASourceInAMediumSlotFailingAtEveryCall) {
    // As a verb reads it: the source in a slot of its own, drive A: holding nothing.
    link_drive_a(home + "none.img");
    fail_at_every_call([this] {
        OpenedMedium opened({image, 0});
        UpdateRequest request{"AB", nullptr, image};
        request.medium = {static_cast<int16_t>(opened.slot)};
        UpdateResult result = update_source(request, ScanProgress{});
        if (result.outcome != UpdateOutcome::UPDATED) {
            abandon_disk_operation();
        }
    });
}

TEST_F(UpkeepSafety, RemovalFailingAtEveryCall) {
    fail_at_every_call([] {
        DiskReplacement entry = describe_disk_entry("AB");
        forget_disk_hashes("AB");
        commit_disk_removal(entry, [](const char*) {});
    });
}

TEST_F(UpkeepSafety, RenameFailingAtEveryCall) {
    fail_at_every_call([] { rename_disk("AB", "EF"); });
}

} // namespace
