// Update and New disk killed at their prompts and at random moments, and failing at every
// call of the file layer in turn, on a catalogue of some thousands of records: once the
// journal is settled the disk is in its old state or its new one (its record, its files
// once each, their comments, content hashes, long names, times and attributes, and its volume),
// every file holds whole records, and no other disk's record has changed.
#include "catalog/change_journal.h"
#include "catalog/content_hashes.h"
#include "catalog/long_names.h"
#include "catalog/records.h"
#include "platform/terminal/keyboard.h"
#include "register/directory_scan.h"
#include "register/new_disk.h"
#include "register/update_disk.h"
#include "register_session.h"
#include "support/fat_tools.h"
#include "support/fault_loop.h"
#include "support/key_script.h"
#include "support/kill_harness.h"
#include "support/record_builders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int OTHER_FILES = 3000;
constexpr int OTHER_DISKS = 200;
constexpr int FREE_SLOTS = 40;
constexpr int KILLS = 56;

// What the catalogue says about one disk, and about all the others.
struct Entry {
    std::vector<std::string> disks;       // its disk records in use
    std::vector<std::string> files;       // its file records in use, in file order
    std::vector<std::string> other_disks; // every other record in use, as bytes
    std::vector<std::string> other_files;
    std::vector<std::string> hashes; // its content hashes in use, in file order
    std::vector<std::string> other_hashes;
    std::string volume; // its label and serial, as the disk list shows them

    bool operator==(const Entry&) const = default;
};

// Failure messages show the disk's own records and how many others there are.
void PrintTo(const Entry& entry, std::ostream* out) {
    *out << entry.disks.size() << " disk records";
    for (const std::string& disk : entry.disks) {
        *out << " [" << disk << "]";
    }
    *out << ", " << entry.files.size() << " files";
    for (const std::string& file : entry.files) {
        *out << " [" << file << "]";
    }
    *out << ", " << entry.hashes.size() << " hashes, " << entry.other_disks.size()
         << " other disks, " << entry.other_files.size() << " other files, "
         << entry.other_hashes.size() << " other hashes, volume [" << entry.volume << "]";
}

std::string disk_text(const DiskRecord& disk) {
    return std::string(disk.disk_id) + "|" + std::to_string(disk.capacity_kb) + "|" +
           std::to_string(disk.free_bytes) + "|" + disk.comment;
}

std::string file_text(const FileRecord& file) {
    return std::string(file.dir_path) + file.name + "|" + std::to_string(file.size) + "|" +
           std::to_string(file.date) + "|" + file.comment;
}

// A file's details as the file list shows them; "-" for none.
std::string details_text(const FileDetailsView& details) {
    if (!details.known) {
        return "-";
    }
    return std::string(details.long_name) + "|" + time_text(details.time) + "|" +
           attributes_text(details.attributes) + "|" + std::string(details.long_folder);
}

// The file texts of entry_of without their details, as a file that has none shows them.
std::vector<std::string> undetailed(std::vector<std::string> files) {
    for (std::string& file : files) {
        size_t at = 0;
        for (int field = 0; field < 4 && at != std::string::npos; ++field) {
            at = file.find('|', at + 1);
        }
        if (at != std::string::npos) {
            file = file.substr(0, at) + "|-";
        }
    }
    return files;
}

// Every record of `part` is one of `whole`'s.
bool is_part_of(std::vector<std::string> part, std::vector<std::string> whole) {
    std::sort(part.begin(), part.end());
    std::sort(whole.begin(), whole.end());
    return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
}

// Every file of `part` is one of `whole`'s, with its details or without any.
bool each_new_with_or_without_details(const std::vector<std::string>& part,
                                      const std::vector<std::string>& whole) {
    std::vector<std::string> plain = undetailed(whole);
    std::vector<std::string> either = whole;
    either.insert(either.end(), plain.begin(), plain.end());
    return is_part_of(part, either);
}

struct ReplacementKill : RegisterSession {
    std::string old_image;
    std::string old_hashes;

    void mark(const char* id) {
        std::string marker = std::string("::/VRQ") + id;
        put_file(marker, "");
        set_attributes(marker, "+h +s +r");
    }

    // Thousands of records of other disks around the disk's own, with free slots among them
    // that the new records fill.
    void surround_with_other_disks() {
        std::string files;
        for (int i = 0; i < OTHER_FILES; ++i) {
            std::string name = "O" + std::to_string(i) + ".DAT";
            std::string id = "D" + std::to_string(i % OTHER_DISKS);
            files +=
                file_bytes({.name = name.c_str(),
                            .disk_id = id.c_str(),
                            .comment = "other",
                            .deleted = static_cast<uint16_t>(i % (OTHER_FILES / FREE_SLOTS) == 5)});
        }
        write_home_file("QM_FILES.DAT", files + read_home_file("QM_FILES.DAT") + files);
        std::string disks;
        for (int i = 0; i < OTHER_DISKS; ++i) {
            std::string id = "D" + std::to_string(i);
            disks += disk_bytes({.id = id.c_str(), .comment = "other disk"});
        }
        write_home_file("QM_DISKS.DAT", disks + read_home_file("QM_DISKS.DAT"));
    }

    // A content hash of every file in use, as `tamsolin register` would have kept them.
    void hash_every_file() {
        std::vector<ContentHash> hashes;
        uint64_t value = 1;
        for (const FileRecord& file : file_records()) {
            if (file.deleted == 0) {
                hashes.push_back(
                    {file.disk_id, file.dir_path, file.name, file.size, file.date, value++});
            }
        }
        store_content_hashes(hashes);
        old_hashes = read_home_file(HASHES_FILE_NAME);
        describe_every_file();
    }

    // Details and volumes unlike any a scan of the image finds, as an earlier scan of the
    // same disks would have kept them: long names, a time, attributes, a label.
    std::string old_names;
    std::string old_volumes;
    void describe_every_file() {
        std::filesystem::remove(home + NAMES_SIDE.name);
        std::filesystem::remove(home + VOLUMES_SIDE.name);
        std::vector<SideEntry> entries;
        std::set<std::string> disks;
        uint32_t number = 0;
        for (const FileRecord& file : file_records()) {
            if (file.deleted == 0) {
                uint8_t raw[FILE_RECORD_SIZE];
                encode_file_record(file, raw);
                FileDetails details{0x5A5A, ATTR_HIDDEN | ATTR_READ_ONLY,
                                    std::string("Old long name of ") + file.name, "\\Old\\"};
                entries.push_back(file_details_entry(raw, number, details));
                disks.insert(file.disk_id);
            }
            ++number;
        }
        append_side_entries(NAMES_SIDE, entries);
        for (const std::string& id : disks) {
            append_side_entries(VOLUMES_SIDE, {volume_entry(id, {"OLD " + id, true, 0x19910709})});
            confirm_disk_volume(id.c_str());
        }
        old_names = read_home_file(NAMES_SIDE.name);
        old_volumes = read_home_file(VOLUMES_SIDE.name);
    }

    Entry entry_of(const char* id) const {
        Entry entry;
        SideIndex names = load_names_index();
        auto volumes = load_volumes();
        if (auto volume = volumes.find(id); volume != volumes.end()) {
            entry.volume = volume->second.label + "|" + std::to_string(volume->second.serial);
        }
        for (const DiskRecord& disk : disk_records()) {
            if (disk.deleted != 0) {
                continue;
            }
            (std::strcmp(disk.disk_id, id) == 0 ? entry.disks : entry.other_disks)
                .push_back(disk_text(disk));
        }
        uint32_t number = 0;
        for (const FileRecord& file : file_records()) {
            if (file.deleted != 0) {
                ++number;
                continue;
            }
            uint8_t raw[FILE_RECORD_SIZE];
            encode_file_record(file, raw);
            std::string joined;
            std::string details = "|" + details_text(file_details_of(names, number++, raw, joined));
            bool own = std::strcmp(file.disk_id, id) == 0;
            (own ? entry.files : entry.other_files)
                .push_back((own ? file_text(file) : std::string(file.disk_id) + file_text(file)) +
                           details);
        }
        std::sort(entry.other_files.begin(), entry.other_files.end());
        for (const ContentHash& hash : load_content_hashes()) {
            (hash.disk_id == id ? entry.hashes : entry.other_hashes)
                .push_back(hash.disk_id + hash.dir_path + hash.name + "|" +
                           std::to_string(hash.size) + "|" + std::to_string(hash.date) + "|" +
                           std::to_string(hash.hash));
        }
        return entry;
    }

    void restore(const std::string& disks, const std::string& files) {
        write_home_file("QM_DISKS.DAT", disks);
        write_home_file("QM_FILES.DAT", files);
        std::filesystem::remove(home + "QM_JRNL.DAT");
        write_home_file("a.img", old_image);
        write_home_file(HASHES_FILE_NAME, old_hashes);
        write_home_file(NAMES_SIDE.name, old_names);
        write_home_file(VOLUMES_SIDE.name, old_volumes);
    }

    // The next start: the journal is settled, and nothing is left of it.
    void settle_as_the_next_start_does() {
        EXPECT_TRUE(holds_whole_records(read_home_file("QM_DISKS.DAT"), DISK_RECORD_SIZE));
        EXPECT_TRUE(holds_whole_records(read_home_file("QM_FILES.DAT"), FILE_RECORD_SIZE));
        EXPECT_NE(settle_unfinished_change([](const char*) {}), Recovery::DISCARDED);
        EXPECT_FALSE(std::filesystem::exists(home + "QM_JRNL.DAT"));
    }

    // Kills `command` at random moments (SIGKILL and SIGHUP by turns) and checks that the
    // catalogue as the kill leaves it shows no record of the disk twice and no file without
    // its disk, and that once settled the disk is in the old state or the new one. The counts
    // of each, for the figures.
    void kill_at_random_moments(const std::function<void()>& command, const char* id,
                                const Entry& old_state, const Entry& new_state, unsigned seed) {
        std::string disks = read_home_file("QM_DISKS.DAT");
        std::string files = read_home_file("QM_FILES.DAT");
        Microseconds whole = time_in_child(command);
        int old_count = 0;
        int new_count = 0;
        int doubled = 0;
        int orphaned = 0;
        int number = 0;
        for (Microseconds moment : kill_moments(whole, KILLS, seed)) {
            restore(disks, files);
            int signal = number % 2 == 0 ? SIGKILL : SIGHUP;
            run_in_child(command, &moment, signal);
            CatalogueDefects left = catalogue_defects(read_home_file("QM_DISKS.DAT"),
                                                      read_home_file("QM_FILES.DAT"), {id});
            EXPECT_EQ(left.doubled, 0) << "kill " << number << " at " << moment.count() << " us";
            EXPECT_EQ(left.orphaned, 0) << "kill " << number << " at " << moment.count() << " us";
            doubled += left.doubled;
            orphaned += left.orphaned;
            settle_as_the_next_start_does();
            Entry now = entry_of(id);
            EXPECT_TRUE(now == old_state || now == new_state)
                << "kill " << number << " at " << moment.count() << " us of " << whole.count()
                << ": " << now.disks.size() << " disk records, " << now.files.size() << " files";
            old_count += now == old_state ? 1 : 0;
            new_count += now == new_state ? 1 : 0;
            ++number;
        }
        restore(disks, files);
        RecordProperty("kills", KILLS);
        RecordProperty("left_old", old_count);
        RecordProperty("left_new", new_count);
        RecordProperty("live_doubled", doubled);
        RecordProperty("live_orphaned", orphaned);
        std::printf("%d kills: %d left the old entry, %d the new one; live records doubled %d, "
                    "orphaned %d\n",
                    KILLS, old_count, new_count, doubled, orphaned);
    }

    // A signal at a prompt: nothing has been written yet.
    void kill_at_prompt(const std::function<void()>& command, int signal) {
        std::string disks = read_home_file("QM_DISKS.DAT");
        std::string files = read_home_file("QM_FILES.DAT");
        EXPECT_FALSE(run_in_child(command, nullptr, signal)) << signal;
        EXPECT_EQ(read_home_file("QM_DISKS.DAT"), disks) << signal;
        EXPECT_EQ(read_home_file("QM_FILES.DAT"), files) << signal;
        EXPECT_EQ(read_home_file(HASHES_FILE_NAME), old_hashes) << signal;
        EXPECT_EQ(read_home_file(NAMES_SIDE.name), old_names) << signal;
        EXPECT_EQ(read_home_file(VOLUMES_SIDE.name), old_volumes) << signal;
        EXPECT_FALSE(std::filesystem::exists(home + "QM_JRNL.DAT")) << signal;
    }
    // Every failure point of `command`, the keys of a run without failure `typed`; the
    // state after each is checked as the command leaves it, with no start in between.
    // New disk stores a disk whose scan was cut short (saying it is only partly catalogued):
    // `partial` lets its entry hold part of the new files.
    void fail_at_every_point(const std::function<void()>& command, const std::string& typed,
                             const char* id, const Entry& old_state,
                             const std::vector<FaultPoint>& points, bool partial) {
        std::string disks = read_home_file("QM_DISKS.DAT");
        std::string files = read_home_file("QM_FILES.DAT");
        Entry new_state;
        bool first = true;
        FaultCommand fault_command{
            .prepare =
                [&] {
                    restore(disks, files);
                    type_watched_text(typed);
                },
            .run = command,
            .check =
                [&](const std::string& what) {
                    EXPECT_TRUE(
                        holds_whole_records(read_home_file("QM_DISKS.DAT"), DISK_RECORD_SIZE))
                        << what;
                    EXPECT_TRUE(
                        holds_whole_records(read_home_file("QM_FILES.DAT"), FILE_RECORD_SIZE))
                        << what;
                    EXPECT_FALSE(std::filesystem::exists(home + "QM_JRNL.DAT")) << what;
                    EXPECT_TRUE(volume_is_clean()) << what;
                    Entry now = entry_of(id);
                    if (first) {
                        new_state = now; // the run without failure
                        first = false;
                        EXPECT_EQ(now.disks.size(), 1u);
                    }
                    // A walk cut short keeps the details it found; a failure in storing them
                    // leaves its files without details and the disk the volume it had.
                    bool part_of_new =
                        partial && now.disks.size() == 1 &&
                        now.other_files == old_state.other_files &&
                        now.hashes == new_state.hashes &&
                        now.other_hashes == old_state.other_hashes &&
                        each_new_with_or_without_details(now.files, new_state.files) &&
                        (now.volume == new_state.volume || now.volume == old_state.volume ||
                         now.volume == "|0");
                    EXPECT_TRUE(now == old_state || now == new_state || part_of_new)
                        << what << ": " << ::testing::PrintToString(now);
                    return now == new_state;
                },
        };
        FaultFigures figures = inject_every_failure(fault_command, points);
        restore(disks, files);
        RecordProperty("failure_points", figures.injected);
        std::printf("%d failure points injected, the user told of %d\n", figures.injected,
                    figures.told);
        EXPECT_GT(figures.injected, 0);
    }
};

struct UpdateKill : ReplacementKill {
    std::map<std::string, std::string> comments;

    // AB catalogued with commented files; then the diskette changes.
    void SetUp() override {
        ReplacementKill::SetUp();
        make_image(1440);
        make_dir("::/SUB");
        for (int i = 0; i < 24; ++i) {
            put_file((i % 2 ? "::/SUB/F" : "::/F") + std::to_string(i) + ".TXT",
                     std::string(static_cast<size_t>(i) * 700, 'x'));
        }
        mark("AB");
        ASSERT_EQ(scan_disk("AB"), ScanOutcome::COMPLETE);
        commit_scanned_files();
        write_home_file("QM_DISKS.DAT",
                        disk_bytes({.id = "AB", .comment = "Work disk", .free_bytes = 7}));
        std::string bytes = read_home_file("QM_FILES.DAT");
        for (size_t at = 0; at < bytes.size(); at += FILE_RECORD_SIZE) {
            auto* raw = reinterpret_cast<uint8_t*>(bytes.data() + at);
            FileRecord record{};
            decode_file_record(raw, record);
            std::string comment = std::string("about ") + record.name;
            copy_text_field(record.comment, comment.c_str(), FILE_COMMENT_SIZE);
            encode_file_record(record, raw);
            comments[std::string(record.dir_path) + record.name] = comment;
        }
        write_home_file("QM_FILES.DAT", bytes);
        surround_with_other_disks();
        for (int i = 0; i < 6; ++i) {
            put_file("::/SUB/NEW" + std::to_string(i) + ".TXT", "new");
        }
        hash_every_file();
        mtools("mdel", image, "::/F0.TXT ::/SUB/F1.TXT");
        old_image = read_home_file("a.img");
    }

    static void script_to_the_comment() { type_text("\r\r"); }
};

// Each of Update's questions in turn: what the user has typed so far, then the signal.
TEST_F(UpdateKill, AHangUpOrAKillAtAnyPromptChangesNothing) {
    for (const char* typed : {"", "\r", "\r\r"}) { // Insert disk, This is disk, the comment
        for (int signal : {SIGHUP, SIGKILL}) {
            type_text(typed);
            action([signal] { raise(signal); });
            kill_at_prompt(update_disk, signal);
            headless_clear_keys();
        }
    }
}

TEST_F(UpdateKill, KilledAtAnyMomentTheDiskIsInItsOldOrItsNewState) {
    Entry old_state = entry_of("AB");
    ASSERT_EQ(old_state.disks.size(), 1u);
    script_to_the_comment();
    type_text("\r\r"); // the comment as it was, then the completion message
    std::string disks = read_home_file("QM_DISKS.DAT");
    std::string files = read_home_file("QM_FILES.DAT");
    ASSERT_TRUE(run_in_child(update_disk, nullptr, 0));
    Entry new_state = entry_of("AB");
    ASSERT_EQ(new_state.disks.size(), 1u);
    ASSERT_NE(new_state, old_state);
    ASSERT_EQ(new_state.other_files, old_state.other_files);
    // The new records are read without hashes, so the old ones go with the old records.
    ASSERT_FALSE(old_state.hashes.empty());
    ASSERT_TRUE(new_state.hashes.empty());
    ASSERT_EQ(new_state.other_hashes, old_state.other_hashes);
    // The scan's own details and volume come in for the old ones.
    ASSERT_EQ(old_state.volume, "OLD AB|428934921");
    ASSERT_EQ(new_state.volume.rfind("MEDIUM|", 0), 0u) << new_state.volume;
    for (const std::string& file : new_state.files) {
        EXPECT_NE(file.find("|---a|"), std::string::npos) << file;
    }
    // The new state is the diskette as it is now, each file once, with its comment kept.
    std::vector<ListedFile> listed = listed_files();
    ASSERT_EQ(new_state.files.size(), listed.size());
    for (const FileRecord& file : records_of("AB")) {
        auto kept = comments.find(std::string(file.dir_path) + file.name);
        EXPECT_EQ(file.comment, kept == comments.end() ? "" : kept->second) << file.name;
    }
    restore(disks, files);

    kill_at_random_moments(update_disk, "AB", old_state, new_state, 2026);
    headless_clear_keys();
}

TEST_F(UpdateKill, FailingAtEveryCallTheDiskIsInItsOldOrItsNewState) {
    fail_at_every_point(update_disk, "\r\r\r\r", "AB", entry_of("AB"), all_fault_points(), false);
}

struct NewDiskKill : ReplacementKill {
    void SetUp() override {
        ReplacementKill::SetUp();
        make_image(1440);
        make_dir("::/GAMES");
        for (int i = 0; i < 30; ++i) {
            put_file((i % 3 ? "::/GAMES/G" : "::/R") + std::to_string(i) + ".BIN",
                     std::string(static_cast<size_t>(i) * 300, 'g'));
        }
        old_image = read_home_file("a.img");
        // Disk AB is another diskette, catalogued with commented files.
        write_home_file("QM_FILES.DAT",
                        file_bytes({.name = "OLD1.TXT", .disk_id = "AB", .comment = "one"}) +
                            file_bytes({.name = "OLD2.TXT", .disk_id = "AB", .comment = "two"}));
        write_home_file("QM_DISKS.DAT", disk_bytes({.id = "AB", .comment = "The other one"}));
        surround_with_other_disks();
        hash_every_file();
    }
};

TEST_F(NewDiskKill, AHangUpOrAKillAtTheCommentPromptLeavesTheCatalogueAsItWas) {
    for (int signal : {SIGHUP, SIGKILL}) {
        type_text("AB\r\r\r\r"); // the ID, Continue, overwrite, Continue
        action([signal] { raise(signal); });
        std::string disks = read_home_file("QM_DISKS.DAT");
        std::string files = read_home_file("QM_FILES.DAT");
        Entry before = entry_of("AB");
        EXPECT_FALSE(run_in_child(register_new_disk, nullptr, signal));
        settle_as_the_next_start_does();
        EXPECT_EQ(entry_of("AB"), before) << signal;
        headless_clear_keys();
        restore(disks, files);
    }
}

struct NewDiskCase {
    const char* name;
    const char* typed; // up to the comment prompt
    const char* id;
};

struct NewDiskKillAt : NewDiskKill, ::testing::WithParamInterface<NewDiskCase> {};

TEST_P(NewDiskKillAt, KilledAtAnyMomentTheDiskIsInItsOldOrItsNewState) {
    const NewDiskCase& c = GetParam();
    Entry old_state = entry_of(c.id);
    type_text(c.typed);
    type_text("\r\r"); // an empty comment, then the registration message
    std::string disks = read_home_file("QM_DISKS.DAT");
    std::string files = read_home_file("QM_FILES.DAT");
    ASSERT_TRUE(run_in_child(register_new_disk, nullptr, 0));
    Entry new_state = entry_of(c.id);
    ASSERT_EQ(new_state.disks.size(), 1u);
    ASSERT_EQ(new_state.files.size(), listed_files().size());
    ASSERT_EQ(new_state.other_files, old_state.other_files);
    ASSERT_TRUE(new_state.hashes.empty());
    ASSERT_EQ(new_state.other_hashes, old_state.other_hashes);
    restore(disks, files);

    kill_at_random_moments(register_new_disk, c.id, old_state, new_state, 1991);
    headless_clear_keys();
}

TEST_P(NewDiskKillAt, FailingAtEveryCallTheDiskIsInItsOldOrItsNewState) {
    const NewDiskCase& c = GetParam();
    fail_at_every_point(register_new_disk, std::string(c.typed) + "\r\r", c.id, entry_of(c.id),
                        all_fault_points(), true);
}

INSTANTIATE_TEST_SUITE_P(
    Registering, NewDiskKillAt,
    ::testing::Values(NewDiskCase{"NewId", "NEW\r\r", "NEW"},
                      NewDiskCase{"OverwritingAnotherDisk", "AB\r\r\r\r", "AB"}),
    [](const ::testing::TestParamInfo<NewDiskCase>& param) { return param.param.name; });

} // namespace
