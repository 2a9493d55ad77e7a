// The upkeep verbs killed at random moments, SIGKILL and SIGHUP by turns, on a catalogue
// of some thousands of records: as each kill leaves it, every database file holds whole
// records, no record of the disk at work is there twice and no file lacks its disk; once
// the next start has settled it, the catalogue's records, the remembered sources and the
// marker are each as before the verb or as after it, and every content hash left is one
// of a file in use, once. The member index of the disk's archives is as before or as after.
#include "catalog/archive_index.h"
#include "catalog/content_hashes.h"
#include "catalog/disk_sources.h"
#include "support/kill_harness.h"
#include "support/record_builders.h"
#include "verb_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

constexpr int KILLS = 40;
constexpr int OTHER_FILES = 3000;
constexpr int OTHER_DISKS = 200;
constexpr int FREE_SLOTS = 40;
constexpr int FOLDER_FILES = 40;

// Everything the verbs may change, each file as sorted lines of what it means.
struct Snapshot {
    std::vector<std::string> records; // of QM_DISKS.DAT and QM_FILES.DAT
    std::vector<std::string> sources;
    std::vector<std::string> hashes;
    std::vector<std::string> members; // as files --in-archives lists them
    std::string marker;
    bool operator==(const Snapshot&) const = default;
};

// Each part of `now` is that of `before` or that of `after`; the hashes, which a verb
// drops before the records they belong to and writes after them, are each one of a file
// in use, once.
std::string mixed_parts(const Snapshot& now, const Snapshot& before, const Snapshot& after,
                        const std::vector<FileRecord>& live) {
    std::string mixed;
    auto either = [&](auto part, const char* name) {
        if (now.*part != before.*part && now.*part != after.*part) {
            mixed += std::string(" ") + name;
        }
    };
    either(&Snapshot::records, "records");
    either(&Snapshot::sources, "sources");
    either(&Snapshot::marker, "marker");
    either(&Snapshot::members, "members");
    std::set<std::string> seen;
    for (const std::string& hash : now.hashes) {
        std::string place = hash.substr(0, hash.find('|'));
        bool fits = std::any_of(live.begin(), live.end(), [&](const FileRecord& file) {
            return place == std::string(file.disk_id) + file.dir_path + file.name;
        });
        if (!seen.insert(place).second || !fits) {
            mixed += " hash of " + place;
        }
    }
    return mixed;
}

struct UpkeepKill : ::testing::Test {
    VerbHome verbs;
    std::string images = verbs.dir.path + "images/";
    std::string saved = verbs.dir.path + "saved/";
    std::string image = images + "disk.img";

    // Other disks around T001, with free slots among their files; T001 registered from an
    // image of some tens of files in folders, with typed comments, then changed.
    void SetUp() override {
        OtherDisks other = other_disks(OTHER_DISKS, OTHER_FILES, FREE_SLOTS);
        std::ofstream(verbs.home + "QM_DISKS.DAT", std::ios::binary) << other.disks;
        std::ofstream(verbs.home + "QM_FILES.DAT", std::ios::binary) << other.files;
        std::string script = "set -e; mkdir -p " + shell_quote(images) + "; cd " +
                             shell_quote(images) +
                             "\nmkfs.fat -C -n KILL disk.img 720 >/dev/null\n"
                             "mkdir -p tree/SUB/DEEP tree/GAMES\n"
                             "for n in $(seq 1 " +
                             std::to_string(FOLDER_FILES) +
                             "); do echo $n >tree/SUB/S$n.TXT; echo $n$n >tree/GAMES/G$n.EXE; "
                             "done; echo deep >tree/SUB/DEEP/D.BIN; echo root >tree/R.TXT\n"
                             "(cd tree/GAMES && zip -q -X ../SUB/PACK.ZIP G1.EXE G2.EXE)\n"
                             "mcopy -s -m -i disk.img tree/* ::/; rm -r tree\n";
        run_command("MTOOLS_SKIP_CHECK=1 sh -c " + shell_quote(script));
        ASSERT_EQ(verbs.run("register --archives --comment box T001 images/disk.img").code, 0);
        for (const char* name : {"S1.TXT", "S7.TXT", "G3.EXE", "D.BIN", "R.TXT"}) {
            verbs.type_file_comment("T001", name, std::string("typed for ") + name);
        }
    }

    // Another file in, one out, one grown: what update reads anew.
    void change_image() const {
        run_command("MTOOLS_SKIP_CHECK=1 sh -c " +
                    shell_quote("cd " + shell_quote(images) +
                                " && echo new >NEW.TXT && mcopy -i disk.img NEW.TXT ::/SUB && "
                                "mcopy -i disk.img ::/SUB/PACK.ZIP . && zip -q -X PACK.ZIP "
                                "NEW.TXT && mcopy -o -i disk.img PACK.ZIP ::/SUB && rm PACK.ZIP && "
                                "mdel -i disk.img ::/SUB/S7.TXT && echo grown longer >R.TXT && "
                                "mcopy -o -i disk.img R.TXT ::/ && rm NEW.TXT R.TXT"));
    }

    static constexpr const char* KEPT_FOLDERS[] = {"home/", "images/"};

    // Copies with their times, which the remembered sources hold.
    void save() const {
        std::filesystem::remove_all(saved);
        std::filesystem::create_directories(saved);
        for (const char* folder : KEPT_FOLDERS) {
            run_command("cp -a " + shell_quote(verbs.dir.path + folder) + " " +
                        shell_quote(saved + folder));
        }
    }

    void restore() const {
        for (const char* folder : KEPT_FOLDERS) {
            std::filesystem::remove_all(verbs.dir.path + folder);
            run_command("cp -a " + shell_quote(saved + folder) + " " +
                        shell_quote(verbs.dir.path + folder));
        }
    }

    static std::vector<std::string> sorted_lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    Snapshot take() const {
        Snapshot now;
        for (const DiskRecord& disk : verbs.disks()) {
            now.records.push_back(std::string(disk.disk_id) + "|" + disk.comment + "|" +
                                  std::to_string(disk.capacity_kb) + "|" +
                                  std::to_string(disk.free_bytes));
        }
        for (const FileRecord& file : verbs.files()) {
            now.records.push_back(std::string(file.disk_id) + "|" + file.dir_path + file.name +
                                  "|" + std::to_string(file.size) + "|" +
                                  std::to_string(file.date) + "|" + file.comment);
        }
        std::sort(now.records.begin(), now.records.end());
        // A marker rewritten by one run or another leaves the image with other times: a
        // source is its disk, kind, size, leading bytes and place.
        for (const std::string& line : sorted_lines(verbs.home_file("QM_SOURCES.TXT"))) {
            std::optional<DiskSource> source = parse_disk_source_line(line);
            EXPECT_TRUE(source) << line;
            if (source) {
                now.sources.push_back(
                    source->disk_id + "|" + std::to_string(source->identity.size) + "|" +
                    std::to_string(source->identity.fingerprint) + "|" + source->path);
            }
        }
        std::string bytes = verbs.home_file(HASHES_FILE_NAME);
        EXPECT_TRUE(holds_whole_records(bytes, HASH_RECORD_SIZE));
        for (size_t at = 0; at + HASH_RECORD_SIZE <= bytes.size(); at += HASH_RECORD_SIZE) {
            ContentHash hash;
            if (decode_hash_record(reinterpret_cast<const uint8_t*>(bytes.data() + at), hash)) {
                now.hashes.push_back(hash.disk_id + hash.dir_path + hash.name + "|" +
                                     std::to_string(hash.hash));
            }
        }
        std::sort(now.hashes.begin(), now.hashes.end());
        EXPECT_TRUE(holds_whole_records(verbs.home_file(MEMBERS_FILE_NAME), SIDE_RECORD_SIZE));
        VerbResult members = verbs.run("files --in-archives --format csv");
        for (const std::string& line : sorted_lines(members.out)) {
            if (line.back() != ',') {
                now.members.push_back(line);
            }
        }
        if (std::filesystem::exists(image)) {
            listed(image, now.marker);
        }
        return now;
    }

    // Kills the verb at random moments and checks each kill's catalogue as it is left and
    // as the next start settles it: all as before or all as after an unkilled run.
    void kill_at_random_moments(const std::vector<std::string>& arguments,
                                const std::vector<std::string>& ids, unsigned seed) {
        save();
        Snapshot before = take();
        std::function<void()> run = verb_process(verbs, images, arguments);
        Microseconds whole = time_in_child(run);
        Snapshot after = take();
        ASSERT_NE(before, after);
        // The disk's archive is indexed, so every kill has members to keep or lose.
        ASSERT_FALSE(before.members.empty());
        int as_before = 0;
        int as_after = 0;
        int number = 0;
        for (Microseconds moment : kill_moments(whole, KILLS, seed)) {
            restore();
            run_in_child(run, &moment, number % 2 == 0 ? SIGKILL : SIGHUP);
            std::string what = kill_text(number, moment, whole);
            expect_catalogue_as_killed(verbs.home, ids, what);
            // The next start settles what the kill left.
            EXPECT_EQ(verbs.run("disks").code, 0) << what;
            EXPECT_FALSE(std::filesystem::exists(verbs.home + "QM_JRNL.DAT")) << what;
            expect_whole_records_once_settled(verbs.home, what);
            Snapshot now = take();
            EXPECT_EQ(mixed_parts(now, before, after, verbs.files()), "") << what;
            as_before += now.records == before.records ? 1 : 0;
            as_after += now.records == after.records ? 1 : 0;
            ++number;
        }
        restore();
        std::printf("%d kills: %d left the records as before, %d as after\n", KILLS, as_before,
                    as_after);
    }
};

TEST_F(UpkeepKill, UpdateKilledAtAnyMomentLeavesTheOldEntryOrTheNewOneWithItsComments) {
    change_image();
    kill_at_random_moments({"update", "T001"}, {"T001"}, 31);
}

TEST_F(UpkeepKill, RemoveKilledAtAnyMomentLeavesTheDiskWholeOrGoneAndItsMarkerOnOrOff) {
    kill_at_random_moments({"remove", "--marker", "T001"}, {"T001"}, 32);
}

TEST_F(UpkeepKill, RenameKilledAtAnyMomentLeavesTheDiskWholeUnderOneOfItsIds) {
    kill_at_random_moments({"rename", "T001", "GAM1"}, {"T001", "GAM1"}, 33);
}

} // namespace
