// register and the sources it has seen: a changed one points to update, a copy byte for
// byte is skipped whatever its times unless --copies, and --replace keeps the comments of
// the files that stayed as update does.
#include "verb_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

struct KnownSources : ::testing::Test {
    VerbHome home;
    std::string disk = home.dir.path + "disk.img";

    void SetUp() override { make_disk(); }

    void make_disk() const {
        make_fat_image(disk, 720, 12);
        for (const char* name : {"KEEP.TXT", "GOES.TXT", "GROWS.TXT"}) {
            std::string host = home.dir.path + name;
            std::ofstream(host) << name;
            mtools("mcopy", disk, shell_quote(host) + " ::/" + name);
        }
    }

    void change_disk() const {
        std::string host = home.dir.path + "NEW.TXT";
        std::ofstream(host) << "new";
        mtools("mcopy", disk, shell_quote(host) + " ::/NEW.TXT");
        mtools("mdel", disk, "::/GOES.TXT");
        std::ofstream(home.dir.path + "GROWS.TXT") << "grown much longer";
        mtools("mcopy -o", disk, shell_quote(home.dir.path + "GROWS.TXT") + " ::/GROWS.TXT");
    }

    std::map<std::string, std::string> comments(const std::string& id) const {
        std::map<std::string, std::string> by_name;
        for (const FileRecord& file : files_of(home.files(), id)) {
            by_name[file.name] = file.comment;
        }
        return by_name;
    }
};

TEST_F(KnownSources, AChangedSourceIsPointedToUpdateAndReplacingItKeepsItsComments) {
    for (bool marker : {true, false}) {
        SCOPED_TRACE(marker ? "with a marker" : "without a marker");
        std::filesystem::remove(home.home + "QM_SOURCES.TXT");
        std::filesystem::remove(disk);
        std::ofstream(home.home + "QM_DISKS.DAT", std::ios::trunc);
        std::ofstream(home.home + "QM_FILES.DAT", std::ios::trunc);
        make_disk();
        std::string options = marker ? "" : "--no-marker ";
        ASSERT_EQ(home.run("register " + options + "--comment box T010 disk.img").code, 0);
        home.type_file_comment("T010", "KEEP.TXT", "typed");
        home.type_file_comment("T010", "GROWS.TXT", "grows");
        home.type_file_comment("T010", "GOES.TXT", "gone");
        change_disk();
        VerbResult again = home.run("register " + options + "T011 disk.img");
        EXPECT_EQ(again.code, 1);
        EXPECT_EQ(again.err,
                  "skipped " + disk + ": changed since registered as T010: tamsolin update T010\n");
        EXPECT_EQ(home.disks().size(), 1u);

        VerbResult replaced = home.run("register " + options + "--replace T010 disk.img");
        EXPECT_EQ(replaced.code, 0) << replaced.err;
        EXPECT_EQ(comments("T010"),
                  (std::map<std::string, std::string>{
                      {"KEEP.TXT", "typed"}, {"GROWS.TXT", "grows"}, {"NEW.TXT", ""}}));
        ASSERT_EQ(home.disks().size(), 1u);
        EXPECT_STREQ(home.disks()[0].comment, "box");
        std::string marker_name;
        EXPECT_EQ(catalogued(files_of(home.files(), "T010")), listed(disk, marker_name));
        EXPECT_EQ(marker_name, marker ? "VRQT010" : "");
        EXPECT_EQ(home.run("register " + options + "T011 disk.img").err,
                  "skipped " + disk + ": already registered as T010 (" +
                      (marker ? "its marker" : "its remembered source") + ")\n");
    }
}

TEST_F(KnownSources, ACopyByteForByteIsSkippedWhateverItsTimesUnlessCopiesAreAsked) {
    ASSERT_EQ(home.run("register --no-marker T001 disk.img").code, 0);
    std::string copy = home.dir.path + "copy.img";
    // A copy without its times, and one whose first sectors match but not the rest.
    std::filesystem::copy_file(disk, copy);
    std::filesystem::last_write_time(copy, std::filesystem::file_time_type::clock::now() +
                                               std::chrono::hours(1));
    std::string other = home.dir.path + "other.img";
    std::string bytes = read_host_file(disk);
    bytes[bytes.size() - 1] ^= 1;
    std::ofstream(other, std::ios::binary) << bytes;

    VerbResult skipped = home.run("register --no-marker T002 copy.img");
    EXPECT_EQ(skipped.code, 1);
    EXPECT_EQ(skipped.err,
              "skipped " + copy + ": a copy of T001 (" + disk + "); --copies registers it\n");
    VerbResult differs = home.run("register --no-marker T003 other.img");
    EXPECT_EQ(differs.code, 0) << differs.err;
    VerbResult copied = home.run("register --no-marker --copies T002 copy.img");
    EXPECT_EQ(copied.code, 0) << copied.err;
    EXPECT_EQ(catalogued(files_of(home.files(), "T002")),
              catalogued(files_of(home.files(), "T001")));
    EXPECT_EQ(home.disks().size(), 3u);
    // A batch meets the copy of an image it registered itself.
    std::filesystem::copy_file(disk, home.dir.path + "batch-a.img");
    std::filesystem::copy_file(disk, home.dir.path + "batch-b.img");
    mtools("mdel", home.dir.path + "batch-a.img", "::/KEEP.TXT");
    std::filesystem::copy_file(home.dir.path + "batch-a.img", home.dir.path + "batch-c.img");
    VerbResult batch =
        home.run("register --no-marker --first-id B001 batch-a.img batch-b.img batch-c.img");
    EXPECT_NE(batch.err.find("skipped " + home.dir.path + "batch-b.img: a copy of T001"),
              std::string::npos)
        << batch.err;
    EXPECT_NE(batch.err.find("skipped " + home.dir.path + "batch-c.img: a copy of B001 (" +
                             home.dir.path + "batch-a.img)"),
              std::string::npos)
        << batch.err;
}

} // namespace
