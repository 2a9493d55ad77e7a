// A collection kept up to date from the command line: 100 images registered with comments
// (some typed, some from DESCRIPT.ION), then changed, moved, deleted, restored from a backup
// and gzipped. status tells each kind apart, --relocate records the moves, update --all
// reads exactly the changed ones again with Update's rule for comments, and a second
// update --all changes no byte.
#include "catalog/content_hashes.h"
#include "catalog/disk_sources.h"
#include "verb_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

constexpr int IMAGES = 100;
// The images of each kind of upkeep, by number: [first, first + count).
struct Kind {
    const char* status; // what status --search tells
    int first;
    int count;
};
constexpr Kind CHANGED{"changed", 0, 10};
constexpr Kind MOVED{"moved", 10, 10};
constexpr Kind DELETED{"missing", 20, 5};
constexpr Kind RESTORED{"unchanged", 25, 5};
constexpr Kind GZIPPED{"moved", 30, 5};
// Every third file of a disk gets a typed comment; images from here on carry no marker.
constexpr int TYPED_EVERY = 3;
constexpr int FIRST_WITHOUT_MARKER = 50;

std::string image_name(int number) {
    char name[24];
    std::snprintf(name, sizeof name, "d%03d.img", number);
    return name;
}

std::string disk_id(int number) {
    char id[16];
    std::snprintf(id, sizeof id, "C%03d", number + 1);
    return id;
}

const Kind* kind_of(int number) {
    for (const Kind* kind : {&CHANGED, &MOVED, &DELETED, &RESTORED, &GZIPPED}) {
        if (number >= kind->first && number < kind->first + kind->count) {
            return kind;
        }
    }
    return nullptr;
}

// The comments of a catalogue by disk, folder and name.
std::map<std::string, std::string> comments_by_place(const std::vector<FileRecord>& files) {
    std::map<std::string, std::string> comments;
    for (const FileRecord& file : files) {
        comments[std::string(file.disk_id) + file.dir_path + file.name] = file.comment;
    }
    return comments;
}

struct UpkeepCollection : ::testing::Test {
    VerbHome verbs;
    std::string images = verbs.dir.path + "images/";

    // Images of two folder trees and a file of their own; every fourth one's root has a
    // DESCRIPT.ION that describes its files.
    void SetUp() override {
        std::filesystem::create_directories(images);
        std::string script =
            "set -e; cd " + shell_quote(images) +
            "\nmkfs.fat -C -n KEEP base.img 720 >/dev/null\n"
            "mkdir -p t0/GAMES t1/DOCS/OLD own\n"
            "echo a >t0/GAMES/RUN.EXE; echo b >t0/GAMES/RUN.CFG; echo c >t0/READ.ME\n"
            "echo d >t1/DOCS/A.DOC; echo e >t1/DOCS/OLD/B.DOC; echo f >t1/INDEX.TXT\n"
            "printf 'OWN.DAT the file of its own\\r\\nREAD.ME read me first\\r\\n' "
            ">DESCRIPT.ION\n"
            "seq 0 " +
            std::to_string(IMAGES - 1) +
            " | xargs -P 4 -I{} sh -c 'n={}; f=$(printf d%03d.img $n); mkdir -p own$n; "
            "head -c $((n + 1)) /dev/zero >own$n/OWN.DAT; cp base.img $f && "
            "mcopy -s -m -i $f t$((n % 2))/* own$n/OWN.DAT ::/ && "
            "if [ $((n % 4)) = 0 ]; then mcopy -i $f DESCRIPT.ION ::/; fi'\n"
            "rm -r base.img t0 t1 own* DESCRIPT.ION\n";
        run_command("MTOOLS_SKIP_CHECK=1 sh -c " + shell_quote(script));
    }

    void register_all() const {
        std::string first_half;
        std::string second_half;
        for (int n = 0; n < IMAGES; ++n) {
            (n < FIRST_WITHOUT_MARKER ? first_half : second_half) += " images/" + image_name(n);
        }
        ASSERT_EQ(verbs.run("register --descriptions --first-id C001" + first_half).code, 0);
        VerbResult second = verbs.run("register --descriptions --no-marker --first-id " +
                                      disk_id(FIRST_WITHOUT_MARKER) + second_half);
        ASSERT_EQ(second.code, 0) << second.err;
    }

    // Comments typed into the records, as F5 in the file list would: every third file, and
    // every disk's comment.
    void type_comments() const {
        std::string files = verbs.home_file("QM_FILES.DAT");
        for (size_t at = 0, n = 0; at + FILE_RECORD_SIZE <= files.size();
             at += FILE_RECORD_SIZE, ++n) {
            auto* raw = reinterpret_cast<uint8_t*>(files.data() + at);
            FileRecord record{};
            decode_file_record(raw, record);
            if (record.deleted == 0 && n % TYPED_EVERY == 0) {
                copy_text_field(record.comment, ("typed " + std::to_string(n)).c_str(),
                                FILE_COMMENT_SIZE);
                encode_file_record(record, raw);
            }
        }
        std::ofstream(verbs.home + "QM_FILES.DAT", std::ios::binary) << files;
        std::string disks = verbs.home_file("QM_DISKS.DAT");
        for (size_t at = 0; at + DISK_RECORD_SIZE <= disks.size(); at += DISK_RECORD_SIZE) {
            auto* raw = reinterpret_cast<uint8_t*>(disks.data() + at);
            DiskRecord record{};
            decode_disk_record(raw, record);
            copy_text_field(record.comment, ("box of " + std::string(record.disk_id)).c_str(),
                            DISK_COMMENT_SIZE);
            encode_disk_record(record, raw);
        }
        std::ofstream(verbs.home + "QM_DISKS.DAT", std::ios::binary) << disks;
    }

    // Each kind of upkeep done to its images with the real tools.
    void keep_up() const {
        std::string script = "set -e; cd " + shell_quote(images) + "\nmkdir -p moved backup\n";
        for (int n = 0; n < IMAGES; ++n) {
            std::string image = image_name(n);
            const Kind* kind = kind_of(n);
            if (kind == &CHANGED) {
                // A file comes, one goes, one grows (its comment stays).
                script += "echo new >NEW.TXT; mcopy -i " + image + " NEW.TXT ::/; mdel -i " +
                          image + " ::/OWN.DAT; echo longer now >GROWN; mcopy -o -i " + image +
                          " GROWN ::/" + (n % 2 == 0 ? "READ.ME" : "INDEX.TXT") + "\n";
            } else if (kind == &MOVED) {
                script += "mv " + image + " moved/\n";
            } else if (kind == &DELETED) {
                script += "rm " + image + "\n";
            } else if (kind == &RESTORED) {
                // Back from a backup without its times.
                script += "cp " + image + " backup/ && rm " + image + " && cp backup/" + image +
                          " . && rm backup/" + image + "\n";
            } else if (kind == &GZIPPED) {
                script += "gzip " + image + "\n";
            }
        }
        // Times alone changed on most of the untouched ones: their bytes are what counts.
        script += "touch -d '2030-01-01' d0[4-9]*.img\n";
        run_command("MTOOLS_SKIP_CHECK=1 sh -c " + shell_quote(script));
    }

    // The status verb's CSV as ID to (status, found).
    std::map<std::string, std::pair<std::string, std::string>>
    statuses(const std::string& arguments) const {
        VerbResult result = verbs.run("status --format csv " + arguments);
        EXPECT_EQ(result.code, 0) << result.err;
        std::map<std::string, std::pair<std::string, std::string>> by_id;
        std::istringstream lines(result.out);
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line, "id,status,source,found");
        while (std::getline(lines, line)) {
            std::vector<std::string> cells;
            std::istringstream fields(line);
            for (std::string cell; std::getline(fields, cell, ',');) {
                cells.push_back(cell);
            }
            cells.resize(4);
            by_id[cells[0]] = {cells[1], cells[3]};
        }
        return by_id;
    }

    std::vector<DiskSource> load_sources() const {
        std::vector<DiskSource> sources;
        std::istringstream lines(verbs.home_file("QM_SOURCES.TXT"));
        for (std::string line; std::getline(lines, line);) {
            std::optional<DiskSource> source = parse_disk_source_line(line);
            EXPECT_TRUE(source) << line;
            if (source) {
                sources.push_back(*source);
            }
        }
        EXPECT_EQ(sources.size(), size_t{IMAGES});
        return sources;
    }

    std::map<std::string, std::string> database_files() const {
        std::map<std::string, std::string> bytes;
        for (const char* name :
             {"QM_DISKS.DAT", "QM_FILES.DAT", HASHES_FILE_NAME, "QM_SOURCES.TXT"}) {
            bytes[name] = verbs.home_file(name);
        }
        return bytes;
    }
};

TEST_F(UpkeepCollection, StatusTellsEachKindUpdateReadsTheChangedOnesAndKeepsEveryComment) {
    register_all();
    type_comments();
    std::vector<FileRecord> before = verbs.files();
    std::vector<DiskRecord> disks_before = verbs.disks();
    std::map<std::string, std::string> comments_before = comments_by_place(before);
    keep_up();

    // Without a search a moved image is only missing.
    auto plain = statuses("");
    auto searched = statuses("--search images");
    ASSERT_EQ(searched.size(), size_t{IMAGES});
    for (int n = 0; n < IMAGES; ++n) {
        const Kind* kind = kind_of(n);
        std::string expected = kind ? kind->status : "unchanged";
        EXPECT_EQ(searched[disk_id(n)].first, expected) << image_name(n);
        EXPECT_EQ(plain[disk_id(n)].first, expected == "moved" ? "missing" : expected)
            << image_name(n);
        std::string found = kind == &MOVED     ? images + "moved/" + image_name(n)
                            : kind == &GZIPPED ? images + image_name(n) + ".gz"
                                               : "";
        EXPECT_EQ(searched[disk_id(n)].second, found) << image_name(n);
    }

    // The moves recorded: each moved disk's source is its new place, the others as they were.
    ASSERT_EQ(verbs.run("status --search images --relocate").code, 0);
    for (const DiskSource& source : load_sources()) {
        int n = std::stoi(source.disk_id.substr(1)) - 1;
        const Kind* kind = kind_of(n);
        std::string path = kind == &MOVED     ? images + "moved/" + image_name(n)
                           : kind == &GZIPPED ? images + image_name(n) + ".gz"
                                              : images + image_name(n);
        EXPECT_EQ(source.path, path);
    }
    auto relocated = statuses("");
    for (int n = 0; n < IMAGES; ++n) {
        const Kind* kind = kind_of(n);
        EXPECT_EQ(relocated[disk_id(n)].first,
                  kind == &MOVED || kind == &GZIPPED ? "unchanged" : searched[disk_id(n)].first);
    }

    // update --all reads exactly the changed images again; the deleted ones fail.
    VerbResult updated = verbs.run("update --all");
    EXPECT_EQ(updated.code, 1) << updated.err;
    for (int n = 0; n < IMAGES; ++n) {
        const Kind* kind = kind_of(n);
        std::string word = kind == &CHANGED   ? "updated "
                           : kind == &DELETED ? "failed "
                                              : "unchanged ";
        EXPECT_NE(updated.err.find(word + disk_id(n) + " "), std::string::npos)
            << disk_id(n) << "\n"
            << updated.err;
    }
    EXPECT_NE(updated.err.find("(+1 -1 files)"), std::string::npos) << updated.err;
    EXPECT_NE(updated.err.find("100 disks: 10 updated, 85 unchanged, 5 failed"), std::string::npos)
        << updated.err;

    // Update's rule, record by record: a file that stayed keeps its comment (also after a
    // size change), a new file has none, a removed file is gone; other disks are untouched.
    std::vector<FileRecord> after = verbs.files();
    for (int n = 0; n < IMAGES; ++n) {
        std::string id = disk_id(n);
        std::vector<FileRecord> now = files_of(after, id);
        if (kind_of(n) != &CHANGED) {
            EXPECT_EQ(catalogued(now), catalogued(files_of(before, id))) << id;
            for (const FileRecord& file : now) {
                EXPECT_EQ(file.comment, comments_before[id + file.dir_path + file.name]);
            }
            continue;
        }
        std::string marker;
        EXPECT_EQ(catalogued(now), listed(images + image_name(n), marker)) << id;
        for (const FileRecord& file : now) {
            std::string place = id + file.dir_path + file.name;
            auto old = comments_before.find(place);
            EXPECT_EQ(file.comment, old == comments_before.end() ? "" : old->second) << place;
        }
        EXPECT_EQ(comments_before.count(id + "\\OWN.DAT"), 1u);
        EXPECT_TRUE(std::none_of(now.begin(), now.end(), [](const FileRecord& file) {
            return std::string(file.name) == "OWN.DAT";
        })) << id;
    }
    // Some kept comments were typed, some came from DESCRIPT.ION.
    int typed = 0;
    int described = 0;
    for (const FileRecord& file : after) {
        typed += std::string(file.comment).rfind("typed ", 0) == 0 ? 1 : 0;
        described += std::string(file.comment) == "read me first" ? 1 : 0;
    }
    EXPECT_GT(typed, 100);
    EXPECT_GT(described, 10);
    std::vector<DiskRecord> disks_after = verbs.disks();
    ASSERT_EQ(disks_after.size(), disks_before.size());
    for (const DiskRecord& disk : disks_after) {
        EXPECT_EQ(std::string(disk.comment), "box of " + std::string(disk.disk_id));
    }

    // Nothing left to do: a second run changes no byte of the catalogue or its side files.
    std::map<std::string, std::string> settled = database_files();
    VerbResult again = verbs.run("update --all");
    EXPECT_NE(again.err.find("100 disks: 0 updated, 95 unchanged, 5 failed"), std::string::npos)
        << again.err;
    EXPECT_EQ(database_files(), settled);
}

} // namespace
