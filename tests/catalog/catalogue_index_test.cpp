// The catalogue index against the files themselves: a batch's registrations with the index
// leave the same bytes in every file as the same registrations without it, whatever
// another program (or this one, by a change the index does not follow) does between two of
// them, and its answers are those a pass over the files gives.
#include "catalog/catalogue_index.h"
#include "catalog/catalogue_lock.h"
#include "catalog/change_journal.h"
#include "catalog/data_paths.h"
#include "catalog/disk_sources.h"
#include "catalog/record_file.h"
#include "catalog/records.h"
#include "catalog/store.h"
#include "platform/base/ascii_text.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/disk/medium/injected_faults.h"
#include "platform/host/system.h"
#include "support/headless_session.h"
#include "support/kill_harness.h"
#include "support/other_program.h"
#include "support/record_builders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace {

void no_name(const char*) {}

SourceIdentity identity_of(const std::string& id) {
    return {SourceKind::IMAGE, 1474560, 0, std::hash<std::string>{}(id)};
}

DiskSource source_of(const std::string& id) {
    return {id, identity_of(id), "/floppies/" + id + ".img", std::nullopt};
}

// A registration as a batch makes it: the first of the IDs that is free, looked for before
// the hold, its files stored uncommitted in free slots, the commit, its source remembered.
// `first` runs in the same hold before the registration's own writes, as the taking back of
// a failed one does.
std::string register_disk(
    const std::vector<const char*>& ids, const std::vector<const char*>& names,
    const std::function<void()>& first = [] {}) {
    std::string id;
    for (const char* candidate : ids) {
        if (!is_disk_registered(candidate)) {
            id = candidate;
            break;
        }
    }
    DiskEntryLock entries;
    CatalogueChangeLock changing;
    first();
    follow_catalogue_changes();
    IndexedWrites kept;
    DiskReplacement change = describe_disk_entry(id.c_str());
    change.wait_for_medium = false;
    begin_disk_replacement(change);
    {
        RecordFile files;
        record_file_open(files, data_paths.files.c_str(), OPEN_READ_WRITE, FILE_RECORD_SIZE);
        uint8_t raw[FILE_RECORD_SIZE];
        for (const char* name : names) {
            find_free_slot(files, raw);
            change.new_files.push_back(static_cast<uint32_t>(files.position / FILE_RECORD_SIZE));
            std::string bytes = file_bytes({.name = name, .disk_id = id.c_str(), .deleted = 2});
            record_file_write(files, reinterpret_cast<const uint8_t*>(bytes.data()));
        }
        record_file_close(files);
    }
    DiskRecord record{};
    copy_text_field(record.comment, "batch", DISK_COMMENT_SIZE);
    commit_disk_replacement(change, record, no_name);
    remember_disk_sources({source_of(id)});
    return id;
}

// What the index answers, against what the files say without it.
struct Answers {
    std::vector<bool> registered;
    std::vector<uint32_t> disk_records;
    std::vector<std::vector<uint32_t>> files;
    std::vector<size_t> candidates;
};

Answers answers() {
    Answers got;
    for (const char* id : {"A", "B", "n1", "N2", "N3", "X"}) {
        DiskRecord record{};
        got.registered.push_back(is_disk_registered(id));
        got.disk_records.push_back(find_disk_record(id, record));
        got.files.push_back(describe_disk_entry(id).old_files);
        // Without the index every source is a candidate: those that are this one count.
        DiskSource wanted = source_of(to_upper_ascii(id));
        std::vector<DiskSource> candidates = remembered_candidates(wanted.path, wanted.identity);
        got.candidates.push_back(static_cast<size_t>(
            std::count_if(candidates.begin(), candidates.end(), [&](const DiskSource& source) {
                return source.path == wanted.path && source.identity == wanted.identity;
            })));
    }
    return got;
}

struct Between {
    const char* what;
    std::function<void()> change;
    // Run inside the second registration's hold instead.
    std::function<void()> in_hold = [] {};
};

struct CatalogueIndexTest : HeadlessSession {
    struct Left {
        std::string disks, files, sources;
        std::vector<std::string> ids;
        Answers between, answers;
    };

    Left run(bool indexed, const Between& between) {
        write_home_file("QM_DISKS.DAT", disk_bytes({.id = "A", .comment = "a"}) +
                                            disk_bytes({.id = "GONE", .deleted = 1}) +
                                            disk_bytes({.id = "B", .comment = "b"}));
        write_home_file("QM_FILES.DAT",
                        file_bytes({.name = "A1", .disk_id = "A"}) +
                            file_bytes({.name = "GONE", .disk_id = "A", .deleted = 1}) +
                            file_bytes({.name = "B1", .disk_id = "B"}) +
                            file_bytes({.name = "A2", .disk_id = "a"}));
        write_home_file("QM_SOURCES.TXT", format_disk_source_line(source_of("A")) + "\n");
        use_catalogue_index(indexed);
        Left left;
        left.ids.push_back(register_disk({"N1"}, {"F1", "F2", "F3"}));
        between.change();
        left.between = answers();
        left.ids.push_back(register_disk({"N2", "N3"}, {"G1", "G2"}, between.in_hold));
        left.answers = answers();
        use_catalogue_index(false);
        left.disks = read_home_file("QM_DISKS.DAT");
        left.files = read_home_file("QM_FILES.DAT");
        left.sources = read_home_file("QM_SOURCES.TXT");
        return left;
    }
};

// Another program's change, made as that program would make it, with no index of its own.
void by_other_program(const std::function<void()>& change) {
    OtherProgram other([&] {
        use_catalogue_index(false);
        change();
    });
}

TEST_F(CatalogueIndexTest, ABatchLeavesTheBytesItLeavesWithoutTheIndexWhateverHappensBetween) {
    const Between cases[] = {
        {"nothing", [] {}},
        {"another program takes the next ID",
         [] { by_other_program([] { register_disk({"N2"}, {"H1"}); }); }},
        {"another program removes a disk, freeing slots before the new ones",
         [] {
             by_other_program([] {
                 DiskEntryLock entries;
                 DiskReplacement gone = describe_disk_entry("A");
                 commit_disk_removal(gone, no_name);
                 forget_disk_source("A");
             });
         }},
        {"another program remembers the next disk's source under another ID",
         [] { by_other_program([] { remember_disk_source(source_of("N2")); }); }},
        {"this program drops a disk's files by a change the index does not follow",
         [] {
             CatalogueChangeLock changing;
             remove_disk_files("B", no_name);
         }},
        {"this program drops a disk's files in the registration's own hold", [] {},
         [] { remove_disk_files("B", no_name); }},
        {"another program is killed in the middle of a replacement",
         [] {
             OtherProgram other([] {
                 use_catalogue_index(false);
                 DiskReplacement change = describe_disk_entry("B");
                 begin_disk_replacement(change);
                 CatalogueChangeLock changing;
                 RecordFile files;
                 record_file_open(files, data_paths.files.c_str(), OPEN_READ_WRITE,
                                  FILE_RECORD_SIZE);
                 uint8_t raw[FILE_RECORD_SIZE];
                 find_free_slot(files, raw);
                 std::string bytes = file_bytes({.name = "HALF", .disk_id = "B", .deleted = 2});
                 record_file_write(files, reinterpret_cast<const uint8_t*>(bytes.data()));
             });
             other.end(); // its journal is settled by the next registration
         }},
    };
    for (const Between& between : cases) {
        SCOPED_TRACE(between.what);
        Left plain = run(false, between);
        Left indexed = run(true, between);
        EXPECT_EQ(indexed.ids, plain.ids);
        EXPECT_EQ(indexed.disks, plain.disks);
        EXPECT_EQ(indexed.files, plain.files);
        EXPECT_EQ(indexed.sources, plain.sources);
        for (auto [with, without] : {std::pair{&indexed.between, &plain.between},
                                     std::pair{&indexed.answers, &plain.answers}}) {
            EXPECT_EQ(with->registered, without->registered);
            EXPECT_EQ(with->disk_records, without->disk_records);
            EXPECT_EQ(with->files, without->files);
            EXPECT_EQ(with->candidates, without->candidates);
        }
        // The second registration found what the first left: its files in the free slots
        // after the first one's, or in those the change between freed.
        EXPECT_EQ(plain.files.size() % FILE_RECORD_SIZE, 0u);
        EXPECT_EQ(indexed.answers.registered[2], true);
    }
    EXPECT_EQ(dos_open_file_count(), 0);
}

TEST_F(CatalogueIndexTest, TheSecondRegistrationTakesTheSlotsAndIdsTheChangeBetweenLeft) {
    Left taken = run(true, {"", [] { by_other_program([] { register_disk({"N2"}, {"H1"}); }); }});
    EXPECT_EQ(taken.ids, (std::vector<std::string>{"N1", "N3"}));
    Left freed = run(true, {"", [] {
                                by_other_program([] {
                                    DiskEntryLock entries;
                                    DiskReplacement gone = describe_disk_entry("A");
                                    commit_disk_removal(gone, no_name);
                                });
                            }});
    // A's two records in use are free again: the second disk's files go there.
    std::vector<FileRecord> files;
    for (size_t at = 0; at + FILE_RECORD_SIZE <= freed.files.size(); at += FILE_RECORD_SIZE) {
        FileRecord record{};
        decode_file_record(reinterpret_cast<const uint8_t*>(freed.files.data() + at), record);
        files.push_back(record);
    }
    ASSERT_GE(files.size(), 4u);
    EXPECT_STREQ(files[0].name, "G1");
    EXPECT_STREQ(files[0].disk_id, "N2");
    EXPECT_STREQ(files[3].name, "G2");
    EXPECT_EQ(freed.answers.registered, (std::vector<bool>{false, true, true, true, false, false}));
}

// With the index a batch adds its sources' lines at the end of QM_SOURCES.TXT. A kill at any
// moment of many such writes leaves the lines of the batches before it and some of the one
// under way, each whole as given; a failure at any call leaves the file as it was or with
// all the lines, and the next batch goes on from there.
constexpr int SOURCE_BATCHES = 30; // the IDs S0 to S959 fit in 4 characters
constexpr int SOURCES_PER_BATCH = 32;
constexpr int SOURCE_KILLS = 40;

DiskSource numbered_source(int number) {
    std::string id = "S" + std::to_string(number);
    DiskSource source = source_of(id);
    // Paths long and of many lengths, so that a write cut short can end anywhere in one.
    source.path += std::string(static_cast<size_t>(number % 97), 'p') + "/" + id + ".img";
    return source;
}

std::vector<DiskSource> numbered_sources(int from, int to) {
    std::vector<DiskSource> sources;
    for (int number = from; number < to; ++number) {
        sources.push_back(numbered_source(number));
    }
    return sources;
}

// The sources read back are the first `count` of those given, for some count.
int given_count(const std::vector<DiskSource>& read, const std::string& what) {
    std::vector<DiskSource> given = numbered_sources(0, static_cast<int>(read.size()));
    EXPECT_EQ(read, given) << what;
    return static_cast<int>(read.size());
}

TEST_F(CatalogueIndexTest, AddedSourceLinesAreWholeAfterAKillAtAnyMoment) {
    auto batches = [] {
        use_catalogue_index(true);
        for (int batch = 0; batch < SOURCE_BATCHES; ++batch) {
            remember_disk_sources(
                numbered_sources(batch * SOURCES_PER_BATCH, (batch + 1) * SOURCES_PER_BATCH));
        }
    };
    write_home_file("QM_SOURCES.TXT", "");
    Microseconds whole = time_in_child(batches);
    ASSERT_EQ(given_count(load_disk_sources(), "unkilled"), SOURCE_BATCHES * SOURCES_PER_BATCH);
    int number = 0;
    int partly = 0;
    for (Microseconds moment : kill_moments(whole, SOURCE_KILLS, 1983)) {
        write_home_file("QM_SOURCES.TXT", "");
        run_in_child(batches, &moment, SIGKILL);
        std::string what = kill_text(number++, moment, whole);
        int left = given_count(load_disk_sources(), what);
        partly += left % SOURCES_PER_BATCH != 0 ? 1 : 0;
        // The next batch adds to what the kill left, and all of it reads back.
        use_catalogue_index(true);
        remember_disk_sources(numbered_sources(left, left + SOURCES_PER_BATCH));
        EXPECT_EQ(given_count(load_disk_sources(), what), left + SOURCES_PER_BATCH);
        use_catalogue_index(false);
    }
    RecordProperty("kills_in_a_batch", partly);
}

TEST_F(CatalogueIndexTest, AFailureAtAnyCallLeavesTheSourcesAsTheyWereOrWithAllTheLines) {
    // A failure ends the operation, as the verbs answer it, instead of asking on the screen.
    dos_set_handlers({nullptr, nullptr, [](int, uint16_t) -> int { abandon_disk_operation(); }});
    install_disk_error_reporter(nullptr);
    std::string before = format_disk_source_line(numbered_source(0)) + "\n";
    auto remember = [] {
        use_catalogue_index(true);
        remember_disk_sources(numbered_sources(1, 5));
    };
    write_home_file("QM_SOURCES.TXT", before);
    arm_fault(FaultPoint::OPEN, 0, 0);
    remember();
    std::vector<std::pair<FaultPoint, int>> calls;
    for (FaultPoint point : {FaultPoint::OPEN, FaultPoint::READ, FaultPoint::WRITE,
                             FaultPoint::SEEK, FaultPoint::FSYNC}) {
        calls.emplace_back(point, fault_point_calls(point));
    }
    disarm_fault();
    int failed = 0;
    for (auto [point, count] : calls) {
        for (int nth = 1; nth <= count; ++nth) {
            std::string what = "call " + std::to_string(nth) + " at point " +
                               std::to_string(static_cast<int>(point));
            write_home_file("QM_SOURCES.TXT", before);
            arm_fault(point, nth, nth % 2 == 0 ? ENOSPC : EIO, WriteCut::HALF);
            bool told = false;
            try {
                remember();
            } catch (const DiskOperationAbandoned&) {
                told = true;
            }
            disarm_fault();
            failed += told ? 1 : 0;
            std::vector<DiskSource> read = load_disk_sources();
            EXPECT_TRUE(read.size() == 1 || read.size() == 5) << what;
            given_count(read, what);
            EXPECT_EQ(read.size() == 1, told) << what;
            // The index knows what the file holds: the next look finds the same.
            EXPECT_EQ(
                remembered_candidates(numbered_source(3).path, numbered_source(3).identity).size(),
                read.size() == 5 ? 1u : 0u)
                << what;
            use_catalogue_index(false);
        }
    }
    EXPECT_GT(failed, 0);
    EXPECT_EQ(dos_open_file_count(), 0);
}

} // namespace
