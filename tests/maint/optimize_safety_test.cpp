// Optimize, with both sorts, killed at random moments on a catalogue of some thousands of
// records, and failing at every call of the file layer in turn: each of the three files is
// whole records, and the records in use are exactly those it held, byte for byte, whatever
// the compaction and the two sorts had done by then; every file keeps its long name and
// attributes, and the archive members indexed for the records in use are found for them
// still, though compaction and the sort renumber the records they belong to.
#include "catalog/archive_index.h"
#include "catalog/change_journal.h"
#include "catalog/content_hashes.h"
#include "catalog/long_names.h"
#include "catalog/records.h"
#include "maint/maint_session.h"
#include "maint/optimize.h"
#include "maint/work_files.h"
#include "platform/base/ascii_text.h"
#include "platform/terminal/keyboard.h"
#include "support/fault_loop.h"
#include "support/kill_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace {

constexpr int FILES = 4000;
constexpr int DISKS = 300;
constexpr int PROGRAMS = 40;
constexpr int KILLS = 60;

struct DatabaseFile {
    const char* name;
    uint32_t record_size;
};
// The order matters: the tests keep their snapshots by the same index, and entry 2 is taken to be
// QM_FILES.DAT.
constexpr DatabaseFile DATABASE_FILES[] = {
    {"QM_PROGS.DAT", PROGRAM_RECORD_SIZE},
    {"QM_DISKS.DAT", DISK_RECORD_SIZE},
    {"QM_FILES.DAT", FILE_RECORD_SIZE},
};

struct OptimizeKill : MaintSession {
    // Whatever a failure left beside the database files goes before the next run.
    void remove_stray_files() const {
        for (const std::string& name : stray_files()) {
            std::filesystem::remove(home + name);
        }
    }

    void SetUp() override {
        MaintSession::SetUp();
        std::mt19937 random(7);
        for (int i = 0; i < PROGRAMS; ++i) {
            std::string name = "Program " + std::to_string(i);
            add_program(name.c_str(), "RUN.BAT", static_cast<uint16_t>(i % 5 == 0));
        }
        for (int i = 0; i < DISKS; ++i) {
            std::string id = std::to_string(random() % 1000);
            add_disk(id.c_str(), 1440, static_cast<uint32_t>(i), "disk",
                     static_cast<uint16_t>(i % 7 == 0));
        }
        std::string files;
        for (int i = 0; i < FILES; ++i) {
            std::string name = "F" + std::to_string(i) + ".TXT";
            std::string id = std::to_string(random() % 1000);
            add_file(name.c_str(), id.c_str(), static_cast<uint32_t>(i), 0, "c", "\\",
                     static_cast<uint16_t>(i % 9 == 0));
        }
        index_some_files();
        describe_every_file();
    }

    // An index entry for every 11th file record, deleted ones among them, each naming its
    // file: the compaction and the sort give the records new numbers.
    void index_some_files() const {
        std::vector<SideEntry> entries;
        std::string bytes = read_home_file("QM_FILES.DAT");
        for (uint32_t n = 0; (n + 1) * FILE_RECORD_SIZE <= bytes.size(); n += 11) {
            const auto* raw = reinterpret_cast<const uint8_t*>(bytes.data()) + n * FILE_RECORD_SIZE;
            ArchiveContents contents;
            contents.members.push_back({std::string("in/") + file_record_name(raw), n, 1, "lh5"});
            entries.push_back(archive_side_entry(n, raw, contents));
        }
        store_archive_index("1", entries);
    }

    // Each member the index holds for a record in use, with its record's name.
    static std::vector<std::string> indexed_members() {
        std::vector<std::string> members;
        for_each_indexed_archive([](const uint8_t*) { return true; },
                                 [&](const uint8_t* raw, const ArchiveContents& contents) {
                                     for (const IndexedMember& member : contents.members) {
                                         members.push_back(std::string(file_record_name(raw)) +
                                                           "|" + member.path);
                                     }
                                 });
        std::sort(members.begin(), members.end());
        return members;
    }

    // Each file record a long name made of its name and its own attributes, as a scan keeps
    // them; the deleted records have theirs too.
    std::string old_names;
    void describe_every_file() {
        std::vector<SideEntry> entries;
        uint32_t number = 0;
        for (const std::string& raw : records_of("QM_FILES.DAT", FILE_RECORD_SIZE)) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(raw.data());
            FileDetails details{static_cast<uint16_t>(number), static_cast<uint8_t>(number % 8),
                                long_name_of(bytes), ""};
            entries.push_back(file_details_entry(bytes, number++, details));
        }
        append_side_entries(NAMES_SIDE, entries);
        old_names = read_home_file(NAMES_SIDE.name);
    }
    static std::string long_name_of(const uint8_t* raw) {
        return std::string("Long name of ") + file_record_name(raw);
    }
    // Every file record in use has its own details, whatever number it has now.
    int files_without_their_names() const {
        SideIndex names = load_names_index();
        int missing = 0;
        uint32_t number = 0;
        std::string joined;
        for (const std::string& raw : records_of("QM_FILES.DAT", FILE_RECORD_SIZE)) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(raw.data());
            FileDetailsView details = file_details_of(names, number++, bytes, joined);
            bool named = details.known && details.long_name == long_name_of(bytes);
            missing += !file_record_deleted(bytes) && !named ? 1 : 0;
        }
        return missing;
    }
};

TEST_F(OptimizeKill, EveryRecordInUseSurvivesAKillAtAnyMoment) {
    std::vector<std::string> before;
    std::vector<std::vector<std::string>> in_use;
    for (const DatabaseFile& file : DATABASE_FILES) {
        before.push_back(read_home_file(file.name));
        in_use.push_back(records_in_use(before.back(), file.record_size));
    }
    // Both completion messages, and Esc at the question, which sorts the files too.
    key(KEY_ENTER);
    key(KEY_ESC);
    key(KEY_ENTER);
    const std::string members = read_home_file(MEMBERS_FILE_NAME);
    const std::vector<std::string> indexed = indexed_members();
    ASSERT_FALSE(indexed.empty());
    auto optimize = [] { optimize_database(); };
    Microseconds whole = time_in_child(optimize);
    ASSERT_NE(read_home_file("QM_FILES.DAT"), before[2]) << "the run changed the files";
    ASSERT_NE(read_home_file(MEMBERS_FILE_NAME), members) << "the run rewrote the index";
    EXPECT_EQ(indexed_members(), indexed);
    // Done, the side file follows the records by number again, without the deleted ones'.
    EXPECT_FALSE(load_names_index().renumbering);
    size_t entries = 0;
    for_each_side_entry(load_names_index(), [&](const SideEntryView&) { ++entries; });
    EXPECT_EQ(entries, in_use[2].size());
    EXPECT_EQ(files_without_their_names(), 0);
    int changed = 0;
    int number = 0;
    for (Microseconds moment : kill_moments(whole, KILLS, 1993)) {
        for (size_t i = 0; i < before.size(); ++i) {
            write_home_file(DATABASE_FILES[i].name, before[i]);
        }
        write_home_file(MEMBERS_FILE_NAME, members);
        write_home_file(NAMES_SIDE.name, old_names);
        run_in_child(optimize, &moment, SIGKILL);
        EXPECT_EQ(indexed_members(), indexed) << "after kill " << number;
        EXPECT_EQ(files_without_their_names(), 0) << "after kill " << number;
        for (size_t i = 0; i < before.size(); ++i) {
            std::string now = read_home_file(DATABASE_FILES[i].name);
            EXPECT_TRUE(holds_whole_records(now, DATABASE_FILES[i].record_size))
                << DATABASE_FILES[i].name << " after kill " << number;
            EXPECT_EQ(records_in_use(now, DATABASE_FILES[i].record_size), in_use[i])
                << DATABASE_FILES[i].name << " after kill " << number;
            changed += now != before[i] ? 1 : 0;
        }
        remove_work_files();
        ++number;
    }
    headless_clear_keys();
    RecordProperty("kills", KILLS);
    std::printf("%d kills: %d files found rewritten, no record lost\n", KILLS, changed);
}

TEST_F(OptimizeKill, FailingAtEveryCallNoRecordIsLost) {
    std::vector<std::string> before;
    std::vector<std::vector<std::string>> in_use;
    for (const DatabaseFile& file : DATABASE_FILES) {
        before.push_back(read_home_file(file.name));
        in_use.push_back(records_in_use(before.back(), file.record_size));
    }
    std::vector<std::string> optimized;
    const std::string members = read_home_file(MEMBERS_FILE_NAME);
    const std::vector<std::string> indexed = indexed_members();
    FaultCommand command{
        .prepare =
            [&] {
                remove_stray_files();
                for (size_t i = 0; i < before.size(); ++i) {
                    write_home_file(DATABASE_FILES[i].name, before[i]);
                }
                write_home_file(MEMBERS_FILE_NAME, members);
                write_home_file(NAMES_SIDE.name, old_names);
                type_watched_text("\r\x1b\r");
            },
        .run = optimize_database,
        .check =
            [&](const std::string& what) {
                // However far the renumbering came, each record keeps its members.
                EXPECT_EQ(indexed_members(), indexed) << what;
                EXPECT_EQ(files_without_their_names(), 0) << what;
                std::vector<std::string> now;
                for (size_t i = 0; i < before.size(); ++i) {
                    now.push_back(read_home_file(DATABASE_FILES[i].name));
                    EXPECT_TRUE(holds_whole_records(now[i], DATABASE_FILES[i].record_size))
                        << DATABASE_FILES[i].name << ", " << what;
                    EXPECT_EQ(records_in_use(now[i], DATABASE_FILES[i].record_size), in_use[i])
                        << DATABASE_FILES[i].name << ", " << what;
                }
                if (optimized.empty()) {
                    optimized = now;
                }
                for (const std::string& name : stray_files()) {
                    EXPECT_TRUE(name.size() == 8u || name == WORK_LIST_NAME)
                        << name << ", " << what;
                }
                return now == optimized;
            },
    };
    FaultFigures figures = inject_every_failure(command, host_file_points());
    remove_stray_files();
    RecordProperty("failure_points", figures.injected);
    std::printf("%d failure points injected, the user told of %d\n", figures.injected,
                figures.told);
    EXPECT_GT(figures.injected, 0);
}

// The hashes' side file, pruned as Optimize runs, is the old file or the pruned one whatever
// call fails: some hashes still fit a file, others were taken before their file changed.
TEST_F(OptimizeKill, FailingAtEveryCallTheHashesAreTheOldFileOrThePrunedOne) {
    std::vector<ContentHash> hashes;
    for (const std::string& raw : records_of("QM_FILES.DAT", FILE_RECORD_SIZE)) {
        FileRecord record{};
        decode_file_record(reinterpret_cast<const uint8_t*>(raw.data()), record);
        if (hashes.size() < 200) {
            hashes.push_back({to_upper_ascii(std::string(record.disk_id)), record.dir_path,
                              record.name, record.size + (hashes.size() % 3 == 0 ? 1 : 0),
                              record.date, hashes.size()});
        }
    }
    store_content_hashes(hashes);
    std::vector<std::string> before;
    for (const DatabaseFile& file : DATABASE_FILES) {
        before.push_back(read_home_file(file.name));
    }
    const std::string old_hashes = read_home_file(HASHES_FILE_NAME);
    std::string pruned;
    FaultCommand command{
        .prepare =
            [&] {
                remove_stray_files();
                for (size_t i = 0; i < before.size(); ++i) {
                    write_home_file(DATABASE_FILES[i].name, before[i]);
                }
                write_home_file(HASHES_FILE_NAME, old_hashes);
                type_watched_text("\r\x1b\r");
            },
        .run = optimize_database,
        .check =
            [&](const std::string& what) {
                std::string now = read_home_file(HASHES_FILE_NAME);
                if (pruned.empty()) {
                    pruned = now;
                    EXPECT_LT(pruned.size(), old_hashes.size()) << "the stale hashes go";
                }
                EXPECT_TRUE(now == old_hashes || now == pruned) << what;
                return now == pruned;
            },
    };
    FaultFigures figures = inject_every_failure(command, host_file_points());
    remove_stray_files();
    EXPECT_GT(figures.injected, 0);
}

// Killed while it prunes a large hash file: what the kill leaves beside the catalogue is only
// work files of the list, which the next run deletes, and the hashes are the old file or the
// pruned one.
TEST_F(OptimizeKill, AKillWhileTheHashesArePrunedLeavesOnlyWorkFilesOfTheList) {
    constexpr int STALE_HASHES = 150000;
    constexpr int PRUNE_KILLS = 25;
    std::vector<ContentHash> hashes;
    for (int i = 0; i < STALE_HASHES; ++i) {
        hashes.push_back({"GONE", "\\", "F" + std::to_string(i) + ".TXT", static_cast<uint32_t>(i),
                          0, static_cast<uint64_t>(i)});
    }
    store_content_hashes(hashes);
    std::vector<std::string> before;
    for (const DatabaseFile& file : DATABASE_FILES) {
        before.push_back(read_home_file(file.name));
    }
    const std::string old_hashes = read_home_file(HASHES_FILE_NAME);
    key(KEY_ENTER);
    key(KEY_ESC);
    key(KEY_ENTER);
    auto optimize = [] { optimize_database(); };
    Microseconds whole = time_in_child(optimize);
    const std::string pruned = read_home_file(HASHES_FILE_NAME);
    ASSERT_LT(pruned.size(), old_hashes.size()) << "the stale hashes go";
    int number = 0;
    for (Microseconds moment : kill_moments(whole, PRUNE_KILLS, 1995)) {
        for (size_t i = 0; i < before.size(); ++i) {
            write_home_file(DATABASE_FILES[i].name, before[i]);
        }
        write_home_file(HASHES_FILE_NAME, old_hashes);
        write_home_file(NAMES_SIDE.name, old_names);
        run_in_child(optimize, &moment, SIGKILL);
        std::string now = read_home_file(HASHES_FILE_NAME);
        EXPECT_TRUE(now == old_hashes || now == pruned) << "after kill " << number;
        remove_work_files();
        ++number;
    }
    headless_clear_keys();
}

// A change left unfinished names records by number; Optimize settles it before it renumbers.
TEST_F(OptimizeKill, AChangeLeftUnfinishedIsSettledBeforeTheRecordsAreRenumbered) {
    write_home_file("QM_FILES.DAT", "");
    write_home_file("QM_DISKS.DAT", "");
    add_disk("AB", 1440, 0, "kept");
    add_file("GONE.TXT", "X", 1, 0, "", "\\", 1);
    add_file("OLD.TXT", "AB", 1, 0, "");
    DiskReplacement change = describe_disk_entry("AB");
    begin_disk_replacement(change);
    // A scan's record, stored uncommitted; then the failure that left the journal.
    add_file("NEW.TXT", "AB", 1, 0, "", "\\", RECORD_UNCOMMITTED);
    key(KEY_ENTER);
    key(KEY_ENTER); // No at the question
    optimize_database();
    EXPECT_EQ(keys_left(), 0);
    EXPECT_FALSE(std::filesystem::exists(home + "QM_JRNL.DAT"));
    std::vector<std::string> names;
    for (const std::string& record : records_of("QM_FILES.DAT", FILE_RECORD_SIZE)) {
        names.emplace_back(record.c_str() + FILE_NAME);
    }
    EXPECT_EQ(names, std::vector<std::string>{"OLD.TXT"});
}

} // namespace
