// remove and rename on the records, the content hashes, QM_SOURCES.TXT and the markers of
// the images, checked with mdir.
#include "catalog/content_hashes.h"
#include "catalog/disk_sources.h"
#include "verb_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

} // namespace
