// remove, rename and comment on the records, the content hashes, QM_SOURCES.TXT and the
// markers of the images, checked with mdir.
#include "catalog/content_hashes.h"
#include "catalog/disk_sources.h"
#include "verb_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace {

struct DiskSet : ::testing::Test {
    VerbHome home;

    std::string path(const std::string& name) const { return home.dir.path + name; }

    // An image of a few files, registered under `id` with or without its marker.
    void registered(const std::string& name, const std::string& id, bool marker) const {
        make_fat_image(path(name), 720, 12);
        for (const char* file : {"ONE.TXT", "TWO.TXT"}) {
            std::ofstream(path(file)) << file << " of " << name;
            mtools("mcopy", path(name), shell_quote(path(file)) + " ::/" + file);
        }
        VerbResult result =
            home.run(std::string("register ") + (marker ? "" : "--no-marker ") + "--comment " +
                     shell_quote("disk " + id) + " " + id + " " + name);
        ASSERT_EQ(result.code, 0) << result.err;
    }

    std::string marker_of(const std::string& name) const {
        std::string marker;
        listed(path(name), marker);
        return marker;
    }

    std::set<std::string> disk_ids() const {
        std::set<std::string> ids;
        for (const DiskRecord& disk : home.disks()) {
            ids.insert(disk.disk_id);
        }
        return ids;
    }

    std::set<std::string> file_disks() const {
        std::set<std::string> ids;
        for (const FileRecord& file : home.files()) {
            ids.insert(file.disk_id);
        }
        return ids;
    }

    std::set<std::string> hash_disks() const {
        std::string bytes = home.home_file(HASHES_FILE_NAME);
        std::set<std::string> ids;
        for (size_t at = 0; at + HASH_RECORD_SIZE <= bytes.size(); at += HASH_RECORD_SIZE) {
            ContentHash hash;
            if (decode_hash_record(reinterpret_cast<const uint8_t*>(bytes.data() + at), hash)) {
                ids.insert(hash.disk_id);
            }
        }
        return ids;
    }

    std::map<std::string, std::string> source_paths() const {
        std::map<std::string, std::string> paths;
        std::istringstream lines(home.home_file("QM_SOURCES.TXT"));
        for (std::string line; std::getline(lines, line);) {
            std::optional<DiskSource> source = parse_disk_source_line(line);
            EXPECT_TRUE(source) << line;
            if (source) {
                paths[source->disk_id] = source->path;
            }
        }
        return paths;
    }
};

TEST_F(DiskSet, RemoveTakesTheDiskItsFilesHashesAndSourceAndWithMarkerItsMarker) {
    registered("a.img", "T001", true);
    registered("b.img", "T002", false);
    registered("c.img", "T003", true);
    registered("d.img", "T004", true);
    registered("e.img", "T005", true);
    chmod(path("c.img").c_str(), 0444);
    std::vector<FileRecord> kept = files_of(home.files(), "T004");

    VerbResult removed = home.run("remove --marker T001 t002 T003 T009");
    EXPECT_EQ(removed.code, 1);
    EXPECT_EQ(removed.err, "removed T001: 2 files, its marker taken off " + path("a.img") +
                               "\n"
                               "removed T002: 2 files, " +
                               path("b.img") +
                               " carries no marker of it\n"
                               "removed T003: 2 files, its marker left: " +
                               path("c.img") +
                               " is read-only\n"
                               "failed T009: no such disk in the catalogue\n");
    EXPECT_EQ(home.run("remove T005").code, 0);
    std::set<std::string> left{"T004"};
    EXPECT_EQ(disk_ids(), left);
    EXPECT_EQ(file_disks(), left);
    EXPECT_EQ(hash_disks(), left);
    EXPECT_EQ(source_paths(), (std::map<std::string, std::string>{{"T004", path("d.img")}}));
    EXPECT_EQ(files_of(home.files(), "T004").size(), kept.size());
    EXPECT_EQ(marker_of("a.img"), "");
    EXPECT_EQ(marker_of("b.img"), "");
    EXPECT_EQ(marker_of("c.img"), "VRQT003");
    EXPECT_EQ(marker_of("d.img"), "VRQT004");
    // Without --marker the marker stays, and the image may be registered anew.
    EXPECT_EQ(marker_of("e.img"), "VRQT005");
    VerbResult again = home.run("register T006 e.img");
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(marker_of("e.img"), "VRQT006");

    EXPECT_EQ(home.run("remove T-1").code, 2);
    EXPECT_EQ(home.run("remove").code, 64);
}

std::vector<std::string> hashes_of(const std::string& bytes, const std::string& id) {
    std::vector<std::string> found;
    for (size_t at = 0; at + HASH_RECORD_SIZE <= bytes.size(); at += HASH_RECORD_SIZE) {
        ContentHash hash;
        if (decode_hash_record(reinterpret_cast<const uint8_t*>(bytes.data() + at), hash) &&
            hash.disk_id == id) {
            found.push_back(hash.dir_path + hash.name + "|" + std::to_string(hash.hash));
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A file record without its disk ID, to compare one disk's records under two IDs.
std::vector<std::string> records_without_id(const std::vector<FileRecord>& files) {
    std::vector<std::string> texts;
    for (const FileRecord& file : files) {
        texts.push_back(std::string(file.dir_path) + file.name + "|" + std::to_string(file.size) +
                        "|" + std::to_string(file.date) + "|" + file.comment);
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

TEST_F(DiskSet, RenameMovesEveryRecordHashAndSourceAndRewritesAWritableMarker) {
    registered("a.img", "T001", true);
    registered("b.img", "T002", false);
    registered("c.img", "T003", true);
    chmod(path("c.img").c_str(), 0444);
    home.type_file_comment("T001", "ONE.TXT", "typed one");
    home.type_file_comment("T002", "TWO.TXT", "typed two");
    std::vector<FileRecord> files = home.files();
    std::string hashes = home.home_file(HASHES_FILE_NAME);

    struct Case {
        const char* old_id;
        const char* new_id;
        const char* image;
        std::string note;   // the end of the line
        const char* marker; // on the image afterwards
    };
    const Case cases[] = {
        {"T001", "GAM1", "a.img", ", its marker rewritten on " + path("a.img"), "VRQGAM1"},
        {"t002", "x2", "b.img", ", " + path("b.img") + " carries no marker of it", ""},
        {"T003", "T300", "c.img",
         ", its marker left: " + path("c.img") + " is read-only and still says T003", "VRQT003"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.old_id);
        std::string old_id = test.old_id;
        std::transform(old_id.begin(), old_id.end(), old_id.begin(), ::toupper);
        std::string new_id = test.new_id;
        std::transform(new_id.begin(), new_id.end(), new_id.begin(), ::toupper);
        VerbResult renamed = home.run(std::string("rename ") + test.old_id + " " + test.new_id);
        EXPECT_EQ(renamed.code, 0) << renamed.err;
        EXPECT_EQ(renamed.err, "renamed " + old_id + " to " + new_id + test.note + "\n");
        EXPECT_EQ(records_without_id(files_of(home.files(), new_id)),
                  records_without_id(files_of(files, old_id)));
        EXPECT_TRUE(files_of(home.files(), old_id).empty());
        EXPECT_EQ(hashes_of(home.home_file(HASHES_FILE_NAME), new_id), hashes_of(hashes, old_id));
        EXPECT_TRUE(hashes_of(home.home_file(HASHES_FILE_NAME), old_id).empty());
        EXPECT_EQ(source_paths().count(old_id), 0u);
        EXPECT_EQ(source_paths()[new_id], path(test.image));
        EXPECT_EQ(marker_of(test.image), test.marker);
        EXPECT_EQ(disk_ids().count(old_id), 0u);
        EXPECT_EQ(disk_ids().count(new_id), 1u);
    }
    EXPECT_EQ(disk_ids(), (std::set<std::string>{"GAM1", "X2", "T300"}));
    EXPECT_STREQ(files_of(home.files(), "GAM1")[0].comment, "typed one");
    // The rewritten marker and the remembered source agree: the image is still known.
    EXPECT_EQ(home.run("status --format csv GAM1").out,
              "id,status,source,found\nGAM1,unchanged," + path("a.img") + ",\n");
    // A folder to search for moved images that is not there is told, not taken for empty.
    VerbResult nowhere = home.run("status --search " + shell_quote(path("nowhere")));
    EXPECT_EQ(nowhere.code, 1);
    EXPECT_EQ(nowhere.out, "");
    EXPECT_EQ(nowhere.err, "tamsolin: " + path("nowhere") + ": no folder to search\n");
    EXPECT_EQ(home.run("register T009 a.img").err,
              "skipped " + path("a.img") + ": already registered as GAM1 (its marker)\n");

    // A taken or invalid new ID is refused, an unknown old one fails; nothing changes.
    std::string disks = home.home_file("QM_DISKS.DAT");
    EXPECT_EQ(home.run("rename GAM1 X2").code, 2);
    EXPECT_EQ(home.run("rename GAM1 TOOLONG").code, 2);
    EXPECT_EQ(home.run("rename NONE T5").code, 1);
    EXPECT_EQ(home.run("rename GAM1").code, 64);
    EXPECT_EQ(home.home_file("QM_DISKS.DAT"), disks);
}

TEST_F(DiskSet, CommentSetsADiskOrAFileCommentThatAnUpdateKeeps) {
    make_fat_image(path("a.img"), 720, 12);
    mtools("mmd", path("a.img"), "::/GAMES");
    std::ofstream(path("RUN.EXE")) << "run";
    mtools("mcopy", path("a.img"), shell_quote(path("RUN.EXE")) + " ::/GAMES/RUN.EXE");
    ASSERT_EQ(home.run("register T001 a.img").code, 0);

    struct Case {
        const char* arguments;
        int code;
        const char* line;
    };
    const Case cases[] = {
        {"T001 'Zażółć gęślą'", 0, "comment of T001 set\n"},
        {"t001 --file games/run.exe 'the game, ą'", 0, "comment of T001 \\GAMES\\RUN.EXE set\n"},
        {"T001 --file '\\RUN.EXE' x", 1, "failed T001: no file \\RUN.EXE on the disk\n"},
        {"T404 x", 1, "failed T404: no such disk in the catalogue\n"},
        {"T-1 x", 2, "tamsolin: 'T-1' is no disk ID: 1 to 4 letters or digits\n"},
        {"T001 '€'", 2, nullptr},
        {"T001 --file GAMES/RUN.EXE 0123456789012345678901234567890123456789AB", 2,
         "tamsolin: the comment has 42 characters; the catalogue keeps at most 41\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.arguments);
        VerbResult result = home.run(std::string("comment ") + test.arguments);
        EXPECT_EQ(result.code, test.code) << result.err;
        if (test.line) {
            EXPECT_EQ(result.err, test.line);
        }
    }
    ASSERT_EQ(home.disks().size(), 1u);
    EXPECT_EQ(home.run("disks --format csv").out,
              "id,capacity_kb,free_bytes,comment,source,label,serial\nT001," +
                  std::to_string(home.disks()[0].capacity_kb) + "," +
                  std::to_string(home.disks()[0].free_bytes) + ",Zażółć gęślą," + path("a.img") +
                  ",MEDIUM," + minfo_serial(path("a.img")) + "\n");
    std::vector<FileRecord> files = home.files();
    ASSERT_EQ(files.size(), 1u);
    std::string disk_comment = home.disks()[0].comment;

    // Both comments stay over an update of the changed image, and an empty text clears one.
    std::ofstream(path("NEW.TXT")) << "new";
    mtools("mcopy", path("a.img"), shell_quote(path("NEW.TXT")) + " ::/NEW.TXT");
    EXPECT_EQ(home.run("update T001").code, 0);
    EXPECT_STREQ(home.disks()[0].comment, disk_comment.c_str());
    for (const FileRecord& file : home.files()) {
        EXPECT_EQ(std::string(file.comment),
                  std::string(file.name) == "RUN.EXE" ? files[0].comment : "")
            << file.name;
    }
    EXPECT_NE(home.run("files --disk T001 --format csv").out.find(",\"the game, ą\","),
              std::string::npos);
    EXPECT_EQ(home.run("comment T001 ''").code, 0);
    EXPECT_STREQ(home.disks()[0].comment, "");
}

// With --descriptions the comments of DESCRIPT.ION and FILE_ID.DIZ come in where the
// catalogue has none; a comment already there wins.
TEST_F(DiskSet, UpdateWithDescriptionsFillsOnlyTheCommentsThatAreEmpty) {
    registered("a.img", "T001", false);
    registered("b.img", "T002", false);
    home.type_file_comment("T001", "ONE.TXT", "typed one");
    ASSERT_EQ(home.run("comment T001 ''").code, 0);
    std::ofstream(path("DESCRIPT.ION")) << "ONE.TXT described one\r\nTWO.TXT described two\r\n";
    std::ofstream(path("FILE_ID.DIZ")) << "Described disk\r\n";
    for (const char* image : {"a.img", "b.img"}) {
        mtools("mcopy", path(image),
               shell_quote(path("DESCRIPT.ION")) + " " + shell_quote(path("FILE_ID.DIZ")) + " ::/");
    }
    VerbResult updated = home.run("update --descriptions T001 T002");
    EXPECT_EQ(updated.code, 0) << updated.err;
    std::map<std::string, std::string> comments;
    for (const FileRecord& file : home.files()) {
        comments[std::string(file.disk_id) + " " + file.name] = file.comment;
    }
    EXPECT_EQ(comments["T001 ONE.TXT"], "typed one");
    EXPECT_EQ(comments["T001 TWO.TXT"], "described two");
    EXPECT_EQ(comments["T002 ONE.TXT"], "described one");
    std::map<std::string, std::string> disk_comments;
    for (const DiskRecord& disk : home.disks()) {
        disk_comments[disk.disk_id] = disk.comment;
    }
    EXPECT_EQ(disk_comments["T001"], "Described disk");
    EXPECT_EQ(disk_comments["T002"], "disk T002");
}

} // namespace
