// F8, Yes and Yes in the file list, killed at random moments (and by a hang-up at the
// comment prompt) and failing at every call of the file layer and the image in turn: the
// disk keeps exactly one record, the old one or the one measured anew, and its other file,
// every file is whole records, the other records are as they were, the other file keeps its
// details (time, attributes) and the disk its volume, and the image stays clean. Both files
// are indexed archives: each has its members exactly while its record is in use.
#include "browse/browse_commands.h"
#include "browse/file_list.h"
#include "catalog/archive_index.h"
#include "catalog/change_journal.h"
#include "catalog/long_names.h"
#include "catalog/records.h"
#include "platform/terminal/keyboard.h"
#include "register/directory_scan.h"
#include "register/register_session.h"
#include "support/fat_tools.h"
#include "support/fault_loop.h"
#include "support/key_script.h"
#include "support/kill_harness.h"
#include "support/record_builders.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr int OTHER_FILES = 3000;
constexpr int KILLS = 56;

struct DeletionKill : RegisterSession {
    std::string old_image;
    std::string disks;
    std::string files;
    std::string members;
    std::string b_details; // what the scan found of B.ZIP
    std::string volume;

    void SetUp() override {
        RegisterSession::SetUp();
        make_image(1440);
        put_file("::/A.ZIP", zip_of("a.txt", std::string(6000, 'a')));
        put_file("::/B.ZIP", zip_of("b.txt", "b"));
        put_file("::/VRQ0001", "");
        set_attributes("::/VRQ0001", "+h +s +r");
        ASSERT_EQ(scan_indexing_archives("0001"), ScanOutcome::COMPLETE);
        commit_scanned_files();
        std::string others;
        for (int i = 0; i < OTHER_FILES; ++i) {
            std::string name = "O" + std::to_string(i);
            others += file_bytes({.name = name.c_str(), .disk_id = "OTH"});
        }
        write_home_file("QM_FILES.DAT", read_home_file("QM_FILES.DAT") + others);
        write_home_file("QM_DISKS.DAT",
                        disk_bytes({.id = "OTH", .comment = "other"}) +
                            disk_bytes({.id = "0001", .comment = "Letters", .free_bytes = 1}));
        old_image = read_home_file("a.img");
        disks = read_home_file("QM_DISKS.DAT");
        files = read_home_file("QM_FILES.DAT");
        members = read_home_file(MEMBERS_FILE_NAME);
        b_details = details_of_b();
        ASSERT_EQ(b_details.substr(b_details.size() - 4), "---a");
        volume = volume_of_0001();
        ASSERT_EQ(volume, "MEDIUM");
    }

    // A ZIP of one file, made by zip.
    std::string zip_of(const std::string& name, const std::string& bytes) const {
        std::string folder = home + "zip/";
        std::filesystem::create_directories(folder);
        write_home_file("zip/" + name, bytes);
        run_command("cd " + shell_quote(folder) + " && zip -q -X P.ZIP " + name);
        std::string zip = read_home_file("zip/P.ZIP");
        std::filesystem::remove_all(folder);
        return zip;
    }

    // The members the index gives, each with its archive: those of A.ZIP exactly while its
    // record is in use, those of B.ZIP always.
    bool members_follow_records() const {
        std::vector<std::string> found;
        for_each_indexed_archive([](const uint8_t*) { return true; },
                                 [&](const uint8_t* archive, const ArchiveContents& contents) {
                                     for (const IndexedMember& member : contents.members) {
                                         found.push_back(std::string(file_record_name(archive)) +
                                                         "|" + member.path);
                                     }
                                 });
        std::vector<std::string> expected = {"B.ZIP|b.txt"};
        if (records_of("0001").size() == 2) {
            expected.insert(expected.begin(), "A.ZIP|a.txt");
        }
        return found == expected;
    }

    // B.ZIP's time and attributes as the file list would show them; empty when it has none.
    std::string details_of_b() const {
        SideIndex names = load_names_index();
        uint32_t number = 0;
        for (const FileRecord& file : file_records()) {
            if (file.deleted == 0 && std::strcmp(file.name, "B.ZIP") == 0) {
                uint8_t raw[FILE_RECORD_SIZE];
                encode_file_record(file, raw);
                std::string joined;
                FileDetailsView details = file_details_of(names, number, raw, joined);
                return details.known
                           ? time_text(details.time) + " " + attributes_text(details.attributes)
                           : "";
            }
            ++number;
        }
        return "";
    }
    std::string volume_of_0001() const {
        auto volumes = load_volumes();
        return volumes.count("0001") ? volumes["0001"].label : "";
    }

    void restore() const {
        write_home_file("QM_DISKS.DAT", disks);
        write_home_file("QM_FILES.DAT", files);
        write_home_file("a.img", old_image);
        write_home_file(MEMBERS_FILE_NAME, members);
        std::filesystem::remove(home + "QM_JRNL.DAT");
    }

    // The records of disk 0001 in use.
    std::vector<DiskRecord> disks_0001() const {
        std::vector<DiskRecord> found;
        // Collects every match instead of stopping at the first, so an old and a new record both
        // in use show up as two.
        for (const DiskRecord& disk : disk_records()) {
            if (disk.deleted == 0 && std::strcmp(disk.disk_id, "0001") == 0) {
                found.push_back(disk);
            }
        }
        return found;
    }

    // The records of the other disk are untouched.
    size_t others_in_use() const {
        size_t count = 0;
        for (const FileRecord& file : file_records()) {
            count += file.deleted == 0 && std::strcmp(file.disk_id, "OTH") == 0 ? 1 : 0;
        }
        return count;
    }

    // F8 on the first file (A.ZIP), Yes, Yes, the comment as offered, then out of the list.
    static void script_to_the_comment() {
        type_key(KEY_F8);
        type_text("yy");
    }
    static void run_file_list() {
        show_file_list(FileListMode::OF_DISK, "0001", DISK_FILES_CAPACITY);
    }

    // The disk's files in use: B.ZIP stays whatever comes, A.ZIP goes with the deletion.
    bool files_old_or_new() const {
        std::vector<std::string> names;
        for (const FileRecord& file : records_of("0001")) {
            names.emplace_back(file.name);
        }
        return (names == std::vector<std::string>{"A.ZIP", "B.ZIP"} ||
                names == std::vector<std::string>{"B.ZIP"}) &&
               details_of_b() == b_details && volume_of_0001() == volume;
    }
};

TEST_F(DeletionKill, AHangUpAtTheCommentPromptKeepsTheDiskRecord) {
    for (int signal : {SIGHUP, SIGKILL}) {
        script_to_the_comment();
        // Queued after the two answers, so the child raises the signal on itself when it waits for
        // the comment.
        action([signal] { raise(signal); });
        EXPECT_FALSE(run_in_child(run_file_list, nullptr, signal));
        // Settles what the dead child left in the journal before the records are judged.
        settle_unfinished_change([](const char*) {});
        ASSERT_EQ(disks_0001().size(), 1u) << signal;
        EXPECT_STREQ(disks_0001()[0].comment, "Letters") << signal;
        EXPECT_EQ(disks_0001()[0].free_bytes, 1u) << "the old record, as it was";
        EXPECT_EQ(read_home_file("QM_DISKS.DAT"), disks) << signal;
        // The parent still holds the whole script; the next round would otherwise meet this
        // round's signal first.
        headless_clear_keys();
        restore();
    }
}

TEST_F(DeletionKill, KilledAtAnyMomentTheDiskKeepsOneRecordOldOrNew) {
    script_to_the_comment();
    type_text("\r\x1b");
    ASSERT_TRUE(run_in_child(run_file_list, nullptr, 0));
    ASSERT_EQ(disks_0001().size(), 1u);
    uint32_t new_free = disks_0001()[0].free_bytes;
    ASSERT_EQ(new_free, mdir_free_bytes(image));
    restore();

    Microseconds whole = time_in_child(run_file_list);
    int left_old = 0;
    int number = 0;
    for (Microseconds moment : kill_moments(whole, KILLS, 1989)) {
        restore();
        run_in_child(run_file_list, &moment, number % 2 ? SIGHUP : SIGKILL);
        EXPECT_TRUE(holds_whole_records(read_home_file("QM_DISKS.DAT"), DISK_RECORD_SIZE));
        EXPECT_TRUE(holds_whole_records(read_home_file("QM_FILES.DAT"), FILE_RECORD_SIZE));
        settle_unfinished_change([](const char*) {});
        std::vector<DiskRecord> now = disks_0001();
        ASSERT_EQ(now.size(), 1u) << "kill " << number;
        EXPECT_STREQ(now[0].comment, "Letters") << "kill " << number;
        EXPECT_TRUE(now[0].free_bytes == 1 || now[0].free_bytes == new_free) << "kill " << number;
        EXPECT_EQ(others_in_use(), size_t{OTHER_FILES}) << "kill " << number;
        EXPECT_TRUE(files_old_or_new()) << "kill " << number;
        EXPECT_TRUE(members_follow_records()) << "kill " << number;
        left_old += now[0].free_bytes == 1 ? 1 : 0;
        ++number;
    }
    restore();
    headless_clear_keys();
    RecordProperty("kills", KILLS);
    std::printf("%d kills: %d left the old disk record, %d the new one\n", KILLS, left_old,
                KILLS - left_old);
}

TEST_F(DeletionKill, FailingAtEveryCallTheDiskKeepsOneRecordOldOrNew) {
    FaultCommand command{
        .prepare =
            [&] {
                restore();
                type_watched_key(KEY_F8);
                type_watched_text("yy\r\x1b");
            },
        .run = run_file_list,
        .check =
            [&](const std::string& what) {
                EXPECT_TRUE(holds_whole_records(read_home_file("QM_DISKS.DAT"), DISK_RECORD_SIZE))
                    << what;
                EXPECT_TRUE(holds_whole_records(read_home_file("QM_FILES.DAT"), FILE_RECORD_SIZE))
                    << what;
                EXPECT_FALSE(std::filesystem::exists(home + "QM_JRNL.DAT")) << what;
                EXPECT_TRUE(volume_is_clean()) << what;
                std::vector<DiskRecord> now = disks_0001();
                EXPECT_EQ(now.size(), 1u) << what;
                EXPECT_EQ(others_in_use(), size_t{OTHER_FILES}) << what;
                EXPECT_TRUE(files_old_or_new()) << what;
                EXPECT_TRUE(members_follow_records()) << what;
                bool measured = now.size() == 1 && now[0].free_bytes == mdir_free_bytes(image);
                EXPECT_TRUE(now.size() == 1 && (now[0].free_bytes == 1 || measured)) << what;
                return measured && records_of("0001").size() == 1;
            },
    };
    FaultFigures figures = inject_every_failure(command, all_fault_points());
    RecordProperty("failure_points", figures.injected);
    std::printf("%d failure points injected, the user told of %d\n", figures.injected,
                figures.told);
    EXPECT_GT(figures.injected, 0);
}

} // namespace
