// `tamsolin register` killed at random moments, for a fresh ID and for a --first-id batch,
// on a catalogue of some thousands of records: as each kill leaves the catalogue no record
// of a disk being registered is there twice and no file record lacks its disk; once the
// next start has settled it, each of those disks is whole (its record and every file of
// its image once) or absent, and every other disk is as it was.
#include "catalog/content_hashes.h"
#include "catalog/disk_sources.h"
#include "catalog/long_names.h"
#include "support/kill_harness.h"
#include "support/record_builders.h"
#include "verb_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>

namespace {

constexpr int KILLS = 56;
constexpr int OTHER_FILES = 3000;
constexpr int OTHER_DISKS = 200;
constexpr int FREE_SLOTS = 40;
constexpr int BATCH_IMAGES = 12;
constexpr int FOLDER_FILES = 40;

std::string image_name(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "d%03d.img", number);
    return name;
}

std::string batch_id(int number) {
    char id[16]; // room for any int, so that no compiler sees a cut
    std::snprintf(id, sizeof id, "T%03d", number + 1);
    return id;
}

// The live files of each disk as folder, name and size, sorted.
std::map<std::string, std::vector<std::string>> files_by_disk(const VerbHome& verbs) {
    std::map<std::string, std::vector<std::string>> by_disk;
    for (const FileRecord& file : verbs.files()) {
        by_disk[file.disk_id].push_back(std::string(file.dir_path) + file.name + "|" +
                                        std::to_string(file.size));
    }
    for (auto& [id, files] : by_disk) {
        std::sort(files.begin(), files.end());
    }
    return by_disk;
}

struct RegisterKill : ::testing::Test {
    VerbHome verbs;
    std::string images = verbs.dir.path + "images/";
    std::string originals = verbs.dir.path + "originals/";
    std::string disks;
    std::string files;

    // Other disks around the new ones, with free slots among their files; images of some
    // tens of files each, in folders.
    void SetUp() override {
        OtherDisks other = other_disks(OTHER_DISKS, OTHER_FILES, FREE_SLOTS);
        disks = other.disks;
        files = other.files;
        std::string script = "set -e; mkdir -p " + shell_quote(originals) + "; cd " +
                             shell_quote(originals) +
                             "\nmkfs.fat -C -n KILL base.img 720 >/dev/null\n"
                             "mkdir -p tree/SUB/DEEP tree/GAMES own\n"
                             "for n in $(seq 1 " +
                             std::to_string(FOLDER_FILES) +
                             "); do echo $n >tree/SUB/S$n.TXT; echo $n$n >tree/GAMES/G$n.EXE; "
                             "done; echo deep >tree/SUB/DEEP/D.BIN; echo root >tree/R.TXT\n"
                             "for n in $(seq 0 " +
                             std::to_string(BATCH_IMAGES - 1) +
                             "); do f=$(printf d%03d.img $n); cp base.img $f; "
                             "head -c $((n + 1)) /dev/zero >own/F$n.DAT; "
                             "mcopy -s -m -i $f tree/* own/F$n.DAT ::/; done; rm base.img\n";
        run_command("MTOOLS_SKIP_CHECK=1 sh -c " + shell_quote(script));
        restore();
    }

    void restore() const {
        std::filesystem::remove_all(images);
        std::filesystem::copy(originals, images);
        std::ofstream(verbs.home + "QM_DISKS.DAT", std::ios::binary) << disks;
        std::ofstream(verbs.home + "QM_FILES.DAT", std::ios::binary) << files;
        std::filesystem::remove(verbs.home + "QM_JRNL.DAT");
        std::filesystem::remove(verbs.home + "QM_SOURCES.TXT");
        std::filesystem::remove(verbs.home + HASHES_FILE_NAME);
    }

    // The content hashes as a kill left them: whole records, none twice, each of a file in
    // use with the size the hash was taken at. A registration killed before its hashes were
    // written leaves its files without them, never a hash without its file.
    void expect_hashes_fit_files(const std::string& what) const {
        std::string bytes = verbs.home_file(HASHES_FILE_NAME);
        EXPECT_TRUE(holds_whole_records(bytes, HASH_RECORD_SIZE)) << what;
        std::vector<FileRecord> live = verbs.files();
        std::set<std::string> seen;
        for (size_t at = 0; at + HASH_RECORD_SIZE <= bytes.size(); at += HASH_RECORD_SIZE) {
            ContentHash hash;
            if (!decode_hash_record(reinterpret_cast<const uint8_t*>(bytes.data() + at), hash)) {
                continue;
            }
            std::string place = hash.disk_id + hash.dir_path + hash.name;
            EXPECT_TRUE(seen.insert(place).second) << what << ": " << place << " twice";
            bool fits = std::any_of(live.begin(), live.end(), [&](const FileRecord& file) {
                return hash_fits_record(hash, file);
            });
            EXPECT_TRUE(fits) << what << ": " << place << " outlives its file";
        }
    }

    // Every line of the remembered sources names a disk the kill left with the image it came
    // from, its place cut short by no kill, or is one the kill stopped before its first
    // character, which reads as damaged.
    void expect_sources_of_whole_disks(const std::vector<std::string>& ids,
                                       const std::string& what) const {
        std::string text = verbs.home_file("QM_SOURCES.TXT");
        std::vector<std::string> listed;
        for (const DiskRecord& disk : verbs.disks()) {
            listed.push_back(disk.disk_id);
        }
        for (size_t at = 0, newline = 0; (newline = text.find('\n', at)) != std::string::npos;
             at = newline + 1) {
            std::string_view line = std::string_view(text).substr(at, newline - at);
            std::optional<DiskSource> source = parse_disk_source_line(line);
            if (!source) {
                // Only a line whose first character a kill kept from going in reads as damaged.
                EXPECT_EQ(line.substr(0, 1), std::string_view("\0", 1)) << what << ": " << line;
                continue;
            }
            auto id = std::find(ids.begin(), ids.end(), source->disk_id);
            ASSERT_NE(id, ids.end()) << what << ": " << source->disk_id;
            EXPECT_EQ(source->path, images + image_name(static_cast<int>(id - ids.begin())))
                << what;
            EXPECT_EQ(std::count(listed.begin(), listed.end(), source->disk_id), 1) << what;
        }
    }

    // Kills the verb at random moments, SIGKILL and SIGHUP by turns, and checks the
    // catalogue as each kill leaves it and as the next start settles it.
    void kill_at_random_moments(const std::vector<std::string>& arguments,
                                const std::vector<std::string>& ids, unsigned seed) {
        std::function<void()> run = verb_process(verbs, images, arguments);
        Microseconds whole = time_in_child(run);
        auto registered = files_by_disk(verbs);
        auto before = registered;
        for (const std::string& id : ids) {
            before.erase(id);
            ASSERT_EQ(registered[id].size(), size_t{2 * FOLDER_FILES + 3}) << id;
        }
        // Unkilled, the run hashes every file it registers.
        ASSERT_EQ(verbs.home_file(HASHES_FILE_NAME).size(),
                  ids.size() * (2 * FOLDER_FILES + 3) * HASH_RECORD_SIZE);
        expect_hashes_fit_files("the whole run");
        int doubled = 0;
        int orphaned = 0;
        int disks_whole = 0;
        int number = 0;
        for (Microseconds moment : kill_moments(whole, KILLS, seed)) {
            restore();
            run_in_child(run, &moment, number % 2 == 0 ? SIGKILL : SIGHUP);
            std::string what = kill_text(number, moment, whole);
            CatalogueDefects left = expect_catalogue_as_killed(verbs.home, ids, what);
            doubled += left.doubled;
            orphaned += left.orphaned;

            // The next start settles what the kill left.
            EXPECT_EQ(verbs.run("disks").code, 0) << what;
            EXPECT_FALSE(std::filesystem::exists(verbs.home + "QM_JRNL.DAT")) << what;
            expect_whole_records_once_settled(verbs.home, what);
            expect_hashes_fit_files(what);
            expect_sources_of_whole_disks(ids, what);
            auto now = files_by_disk(verbs);
            std::vector<std::string> listed_disks;
            for (const DiskRecord& disk : verbs.disks()) {
                listed_disks.push_back(disk.disk_id);
            }
            for (const std::string& id : ids) {
                bool listed = std::count(listed_disks.begin(), listed_disks.end(), id) == 1;
                EXPECT_LE(std::count(listed_disks.begin(), listed_disks.end(), id), 1) << what;
                EXPECT_EQ(now[id], listed ? registered[id] : std::vector<std::string>{})
                    << what << ": " << id;
                disks_whole += listed ? 1 : 0;
                now.erase(id);
            }
            EXPECT_EQ(now, before) << what;
            ++number;
        }
        restore();
        RecordProperty("kills", KILLS);
        RecordProperty("live_doubled", doubled);
        RecordProperty("live_orphaned", orphaned);
        std::printf("%d kills: %d disks left whole, the rest absent; live records doubled %d, "
                    "orphaned %d\n",
                    KILLS, disks_whole, doubled, orphaned);
    }
};

TEST_F(RegisterKill, AFreshIdKilledAtAnyMomentIsWholeOrAbsentAndNeverSeenTwiceOrWithoutItsDisk) {
    kill_at_random_moments({"register", "NEW", image_name(0)}, {"NEW"}, 2026);
}

TEST_F(RegisterKill, ABatchKilledAtAnyMomentLeavesEachDiskWholeOrAbsent) {
    std::vector<std::string> arguments{"register", "--first-id", batch_id(0)};
    std::vector<std::string> ids;
    for (int i = 0; i < BATCH_IMAGES; ++i) {
        arguments.push_back(image_name(i));
        ids.push_back(batch_id(i));
    }
    kill_at_random_moments(arguments, ids, 1991);
}

} // namespace

namespace {

// A write that a kill cut in the middle of a record leaves part of it at the end of the file;
// the next start of any program cuts it away, keeping every whole record.
TEST(StrayTails, APartialRecordAKilledWriterLeftIsCutAtTheNextStart) {
    VerbHome verbs;
    OtherDisks other = other_disks(3, 20, 2);
    struct Case {
        const char* name;
        std::string whole;
        size_t record_size;
    };
    std::string hashes(3 * HASH_RECORD_SIZE, '\0');
    std::string side(3 * SIDE_RECORD_SIZE, '\0');
    const Case cases[] = {
        {"QM_DISKS.DAT", other.disks, DISK_RECORD_SIZE},
        {"QM_FILES.DAT", other.files, FILE_RECORD_SIZE},
        {HASHES_FILE_NAME, hashes, HASH_RECORD_SIZE},
        {NAMES_SIDE.name, side, SIDE_RECORD_SIZE},
        {VOLUMES_SIDE.name, side, SIDE_RECORD_SIZE},
    };
    for (const Case& c : cases) {
        std::ofstream(verbs.home + c.name, std::ios::binary)
            << c.whole << c.whole.substr(0, c.record_size / 2);
    }
    VerbResult listed = verbs.run("disks");
    EXPECT_EQ(listed.code, 0) << listed.err;
    for (const Case& c : cases) {
        EXPECT_TRUE(verbs.home_file(c.name) == c.whole) << c.name;
    }
}

} // namespace
