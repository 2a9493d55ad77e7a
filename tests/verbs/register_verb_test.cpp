#include "verb_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <tuple>

namespace {

// The expected summaries spell out 200 and 202, and the first bad source follows image
// BATCH_IMAGES / 2, so a new value needs those texts changed too. IDs are T and three digits,
// which leaves room for 999 images.
constexpr int BATCH_IMAGES = 200;

std::string image_name(int number) {
    char name[16];
    // Must give the same names as the printf in make_batch_images: 7 becomes d007.img.
    std::snprintf(name, sizeof name, "d%03d.img", number);
    return name;
}

// Takes the number as it appears in the ID, counted from 1, while images count from 0: image n
// belongs to batch_id(n + 1).
std::string batch_id(int number) {
    char id[8];
    std::snprintf(id, sizeof id, "T%03d", number);
    return id;
}

// Images made fast: one mkfs.fat, then a copy and one mcopy call per image, four at a time.
// Image n holds one of four folder trees and a file of its own, n + 1 bytes long.
void make_batch_images(const std::string& dir, int count) {
    // Image 5, for example, gets tree1 (5 % 4) and F5.DAT of 6 bytes. The trees and the own files
    // are finished before xargs starts, so the parallel jobs only read them and each writes its
    // own image. A failed job makes xargs fail, and set -e ends the script.
    std::string script = "set -e; cd " + shell_quote(dir) + "\n" +
                         "mkfs.fat -C -n BATCH base.img 1440 >/dev/null\n"
                         "for t in 0 1 2 3; do mkdir -p tree$t/SUB$t/DEEP; done\n"
                         "echo one >tree0/README.TXT; echo two >tree1/GAME.EXE\n"
                         "echo three >tree2/SUB2/NOTES.DOC; echo four >tree3/SUB3/DEEP/X.BIN\n"
                         "echo five >tree1/SUB1/DEEP/Y; mkdir -p own\n"
                         "for n in $(seq 0 " +
                         std::to_string(count - 1) +
                         "); do head -c $((n + 1)) /dev/zero >own/F$n.DAT; done\n"
                         "seq 0 " +
                         std::to_string(count - 1) +
                         " | xargs -P 4 -I{} sh -c 'n={}; f=$(printf d%03d.img $n); "
                         "cp base.img $f && mcopy -s -m -i $f tree$((n % 4))/* own/F$n.DAT ::/'\n";
    // The script holds single quotes of its own around the xargs job, so it has to be quoted as a
    // whole to reach sh as one argument.
    run_command("sh -c " + shell_quote(script));
}

TEST(RegisterVerb, ABatchOf200ImagesIsCataloguedAsMdirListsThemAndASecondRunSkipsThemAll) {
    VerbHome home;
    make_batch_images(home.dir.path, BATCH_IMAGES);
    // One image cut short and one file that holds no FAT volume, in the middle of the batch.
    run_command("head -c 60000 " + shell_quote(home.dir.path + "d000.img") + " >" +
                shell_quote(home.dir.path + "trunc.img"));
    // 1474560 bytes is 1440 * 1024, the size of a good image, so this source can only be refused
    // for its contents.
    run_command("head -c 1474560 /dev/urandom >" + shell_quote(home.dir.path + "noise.img"));
    std::string sources;
    for (int n = 0; n < BATCH_IMAGES; ++n) {
        // The bad pair follows d100.img, which takes T101.
        sources += " " + image_name(n) + (n == BATCH_IMAGES / 2 ? " trunc.img noise.img" : "");
    }
    VerbResult first = home.run("register --first-id T001 --comment 'Batch one'" + sources);
    // Two failed sources are enough for exit code 1, though the other 200 are registered.
    EXPECT_EQ(first.code, 1) << first.err;
    EXPECT_NE(first.err.find("failed " + home.dir.path +
                             "trunc.img: checking the source: the "
                             "image is truncated: 60000 bytes of a 1474560-byte volume\n"),
              std::string::npos)
        << first.err;
    EXPECT_NE(
        first.err.find("failed " + home.dir.path + "noise.img: checking the source: unknown media"),
        std::string::npos)
        << first.err;
    EXPECT_NE(first.err.find("202 sources: 200 registered, 0 skipped as already registered, 2 "
                             "failed\n"),
              std::string::npos)
        << first.err;

    std::vector<DiskRecord> disks = home.disks();
    std::vector<FileRecord> files = home.files();
    // Has to stop the test on a mismatch, because the loop indexes disks up to BATCH_IMAGES - 1.
    ASSERT_EQ(disks.size(), static_cast<size_t>(BATCH_IMAGES));
    for (int n = 0; n < BATCH_IMAGES; ++n) {
        // A failed source takes no ID: the images after the two bad ones go on from T102.
        std::string id = batch_id(n + 1);
        std::string image = home.dir.path + image_name(n);
        const DiskRecord& disk = disks[static_cast<size_t>(n)];
        EXPECT_EQ(std::string(disk.disk_id), id);
        EXPECT_EQ(disk.capacity_kb, 1440);
        // mdir reads the image after the run, so the stored free space must hold for the diskette
        // as it is with its marker.
        EXPECT_EQ(disk.free_bytes, mdir_free_bytes(image)) << id;
        EXPECT_STREQ(disk.comment, "Batch one");
        std::string marker;
        std::vector<Entry> on_image = listed(image, marker);
        EXPECT_EQ(catalogued(files_of(files, id)), on_image) << id;
        EXPECT_EQ(marker, "VRQ" + id);
        // The count leaves the marker out. Each image holds its own file and one or two from its
        // tree, so it is 2 or 3 and the plural in the message fits.
        std::string count = std::to_string(on_image.size());
        EXPECT_NE(first.err.find(id + " " + image + ": " + count + " files\n"), std::string::npos)
            << id << "\n"
            << first.err;
        // Checks images 0, 40, 80, 120 and 160, to see that writing the marker left the file
        // system sound without running fsck 200 times.
        if (n % 40 == 0) {
            std::string report;
            EXPECT_TRUE(fsck_clean(image, &report)) << report;
        }
    }
    EXPECT_EQ(files.size(), home.files().size());
    // Every registered image is remembered, also those after the last full save step.
    std::string remembered = home.home_file("QM_SOURCES.TXT");
    for (int n = 0; n < BATCH_IMAGES; ++n) {
        EXPECT_NE(remembered.find(batch_id(n + 1) + "\timage\t"), std::string::npos) << n;
        EXPECT_NE(remembered.find("\t" + home.dir.path + image_name(n) + "\n"), std::string::npos)
            << n;
    }

    std::string disks_before = home.home_file("QM_DISKS.DAT");
    std::string files_before = home.home_file("QM_FILES.DAT");
    // Starts from T001 again although that ID is taken: the images are recognised and skipped, so
    // none of them needs an ID. The two bad sources fail again, hence exit code 1.
    VerbResult second = home.run("register --first-id T001" + sources);
    EXPECT_EQ(second.code, 1);
    for (int n = 0; n < BATCH_IMAGES; ++n) {
        // These images are also in QM_SOURCES.TXT by now, but the marker is the reason given.
        EXPECT_NE(second.err.find("skipped " + home.dir.path + image_name(n) +
                                  ": already registered as " + batch_id(n + 1) + " (its marker)\n"),
                  std::string::npos)
            << n;
    }
    EXPECT_NE(second.err.find("202 sources: 0 registered, 200 skipped as already registered, 2 "
                              "failed\n"),
              std::string::npos)
        << second.err;
    EXPECT_EQ(home.home_file("QM_DISKS.DAT"), disks_before);
    EXPECT_EQ(home.home_file("QM_FILES.DAT"), files_before);
}

struct SmallImages : ::testing::Test {
    VerbHome home;
    // Makes an image with the given files in its root and returns its full path. Each file's text
    // names the file and the image, so no two are alike.
    std::string image(const std::string& name, const std::vector<std::string>& files) const {
        std::string path = home.dir.path + name;
        make_fat_image(path, 1440, 12);
        for (const std::string& file : files) {
            std::string host = home.dir.path + "content";
            // The temporary stream closes at the end of this statement, so the text is on disk
            // before mcopy reads it.
            std::ofstream(host) << file << " of " << name;
            mtools("mcopy", path, shell_quote(host) + " ::/" + file);
        }
        return path;
    }
};

TEST_F(SmallImages, WithoutAMarkerOrOnAReadOnlyImageTheBytesStayAndTheSourceIsRemembered) {
    std::string plain = image("plain.img", {"ONE.TXT", "TWO.TXT"});
    std::string locked = image("locked.img", {"THREE.TXT"});
    ::chmod(locked.c_str(), 0444);
    std::string plain_bytes = read_host_file(plain);
    std::string locked_bytes = read_host_file(locked);

    VerbResult unmarked = home.run("register --no-marker p1 plain.img");
    EXPECT_EQ(unmarked.code, 0) << unmarked.err;
    EXPECT_EQ(unmarked.err, "P1 " + plain + ": 2 files\n");
    VerbResult read_only = home.run("register L1 locked.img");
    EXPECT_EQ(read_only.code, 0) << read_only.err;
    EXPECT_EQ(read_only.err, "L1 " + locked + ": 1 file, no marker: the source is read-only\n");
    EXPECT_EQ(read_host_file(plain), plain_bytes);
    EXPECT_EQ(read_host_file(locked), locked_bytes);

    VerbResult listed_disks = home.run("disks --format csv");
    EXPECT_EQ(listed_disks.code, 0) << listed_disks.err;
    EXPECT_NE(listed_disks.out.find("P1,1440,"), std::string::npos) << listed_disks.out;
    for (const std::string& source : {plain, locked}) {
        EXPECT_NE(listed_disks.out.find("," + source + ",MEDIUM," + minfo_serial(source) + "\n"),
                  std::string::npos)
            << listed_disks.out;
    }
    std::string sources = home.home_file("QM_SOURCES.TXT");
    EXPECT_EQ(sources.rfind("P1\timage\t1474560\t", 0), 0u) << sources;

    // Named another way, under another ID, in a batch or alone: still the same diskettes. A
    // batch run again has done its work; one ID asked for a registered source has not.
    VerbResult again = home.run(
        "register --no-marker --first-id X01 ./plain.img ../" +
        std::filesystem::path(home.dir.path).parent_path().filename().string() + "/locked.img");
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_NE(again.err.find("skipped " + plain +
                             ": already registered as P1 (its remembered "
                             "source)\n"),
              std::string::npos)
        << again.err;
    EXPECT_NE(again.err.find("skipped " + locked +
                             ": already registered as L1 (its remembered "
                             "source)\n"),
              std::string::npos)
        << again.err;
    VerbResult alone = home.run("register L2 locked.img");
    EXPECT_EQ(alone.code, 1);
    EXPECT_EQ(home.disks().size(), 2u);
    EXPECT_EQ(read_host_file(plain), plain_bytes);
    EXPECT_EQ(read_host_file(locked), locked_bytes);
}

TEST_F(SmallImages, ATakenIdIsRefusedUnlessReplacedAndABadIdIsRefused) {
    std::string first = image("first.img", {"OLD.TXT"});
    std::string second = image("second.img", {"NEW.TXT", "NEWER.TXT"});
    // The cases below need C1 in the catalogue, or the first of them would register instead of
    // being refused.
    ASSERT_EQ(home.run("register --comment 'the first' C1 first.img").code, 0);
    std::string disks_before = home.home_file("QM_DISKS.DAT");
    std::string files_before = home.home_file("QM_FILES.DAT");
    std::string second_bytes = read_host_file(second);

    struct Case {
        const char* arguments;
        const char* complaint;
    };
    // c1 shows that IDs are compared in upper case. ABC would do as a single ID, but a batch needs
    // digits to count up from.
    const Case refused[] = {
        {"register c1 second.img",
         "tamsolin: disk C1 is already in the catalogue; --replace replaces it\n"},
        {"register T-1 second.img", "tamsolin: 'T-1' is no disk ID: 1 to 4 letters or digits\n"},
        {"register ABCDE second.img",
         "tamsolin: 'ABCDE' is no disk ID: 1 to 4 letters or digits\n"},
        {"register --first-id ABC second.img",
         "tamsolin: 'ABC' cannot start a batch: 1 to 4 letters or digits, with digits to count "
         "up (T001, T002, ...)\n"},
        {"register --comment 'café' C2 second.img",
         "tamsolin: the comment holds 'é' (U+00E9), which the catalogue's code page has no "
         "place for (it keeps code page 437 and the Polish letters)\n"},
    };
    for (const Case& c : refused) {
        VerbResult result = home.run(c.arguments);
        EXPECT_EQ(result.code, 2) << c.arguments;
        EXPECT_EQ(result.err, c.complaint) << c.arguments;
        // A refusal must come before any write: the catalogue files and the image, which could
        // have received a marker, are compared after each case.
        EXPECT_EQ(home.home_file("QM_DISKS.DAT"), disks_before) << c.arguments;
        EXPECT_EQ(home.home_file("QM_FILES.DAT"), files_before) << c.arguments;
        EXPECT_EQ(read_host_file(second), second_bytes) << c.arguments;
    }

    VerbResult replaced = home.run("register --replace --comment 'Żółw and ąę' C1 second.img");
    EXPECT_EQ(replaced.code, 0) << replaced.err;
    EXPECT_EQ(replaced.err, "C1 " + second + ": 2 files\n");
    std::vector<DiskRecord> disks = home.disks();
    ASSERT_EQ(disks.size(), 1u);
    // The catalogue keeps one byte for each Polish letter: Ż, ó and ł are 87, 8E and 8C, ą and ę
    // are 89 and 8B. The JSON check at the end expects them back as UTF-8.
    EXPECT_STREQ(disks[0].comment, "\x87\x8e\x8c"
                                   "w and \x89\x8b");
    std::vector<FileRecord> files = home.files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_STREQ(files[0].name, "NEW.TXT");
    EXPECT_STREQ(files[1].name, "NEWER.TXT");
    std::string sources = home.home_file("QM_SOURCES.TXT");
    // One line is left, so replacing C1 also dropped the remembered path of first.img.
    EXPECT_EQ(std::count(sources.begin(), sources.end(), '\n'), 1) << sources;
    EXPECT_NE(sources.find("\t" + second + "\n"), std::string::npos) << sources;
    std::string marker;
    listed(second, marker);
    EXPECT_EQ(marker, "VRQC1");
    VerbResult json = home.run("disks --format json");
    EXPECT_NE(json.out.find("\"comment\":\"Żółw and ąę\""), std::string::npos) << json.out;
}

// Sources that hold no FAT volume among good ones: with --descriptions too each fails alone
// with the line it gets without, the batch goes on to its summary, and every disk it did
// register is remembered, so that a second run skips them.
TEST_F(SmallImages, ASourceThatIsNoFatVolumeFailsAloneAndTheBatchGoesOn) {
    std::string first = image("first.img", {"ONE.TXT"});
    std::string second = image("second.img", {"TWO.TXT"});
    std::ofstream(home.dir.path + "text.img") << "no volume here\n";
    std::ofstream(home.dir.path + "zeros.img") << std::string(1440 * 1024, '\0');
    const std::string batch = "first.img text.img zeros.img second.img";
    VerbResult plain = home.run("register --no-marker --first-id P01 text.img zeros.img");
    EXPECT_EQ(plain.code, 1);
    ASSERT_EQ(std::count(plain.err.begin(), plain.err.end(), '\n'), 3) << plain.err;
    std::string failures = plain.err.substr(0, plain.err.find("2 sources"));
    EXPECT_EQ(failures.rfind("failed " + home.dir.path + "text.img: ", 0), 0u) << failures;

    VerbResult described = home.run("register --descriptions --first-id T001 " + batch);
    EXPECT_EQ(described.code, 1) << described.err;
    EXPECT_EQ(described.err, "T001 " + first + ": 1 file\n" + failures + "T002 " + second +
                                 ": 1 file\n4 sources: 2 registered, 0 skipped as already "
                                 "registered, 2 failed\n");
    std::string sources = home.home_file("QM_SOURCES.TXT");
    EXPECT_EQ(std::count(sources.begin(), sources.end(), '\n'), 2) << sources;

    VerbResult again = home.run("register --no-marker --descriptions --first-id T001 " + batch);
    EXPECT_EQ(again.err, "skipped " + first + ": already registered as T001 (its marker)\n" +
                             failures + "skipped " + second +
                             ": already registered as T002 (its marker)\n4 sources: 0 "
                             "registered, 2 skipped as already registered, 2 failed\n");
    EXPECT_EQ(home.disks().size(), 2u);
}

TEST_F(SmallImages, AMissingSourceOrAMissingCatalogueIsToldOnStandardError) {
    VerbResult missing = home.run("register A1 nowhere.img");
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err, "failed " + home.dir.path +
                               "nowhere.img: no image file, device or folder that can be read\n");
    // Only the file records go; the message must name this very file, and standard output must
    // stay empty.
    std::filesystem::remove(home.home + "QM_FILES.DAT");
    VerbResult no_catalogue = home.run("files");
    EXPECT_EQ(no_catalogue.code, 1);
    EXPECT_EQ(no_catalogue.out, "");
    EXPECT_EQ(no_catalogue.err, "Cannot find " + home.home + "QM_FILES.DAT\n");
    // An ID without a source is a usage error, 64, apart from 1 for a failed run and 2 for a
    // refused request. QM_FILES.DAT is still gone here, so the usage error takes precedence over
    // the missing catalogue.
    VerbResult usage = home.run("register A1");
    EXPECT_EQ(usage.code, 64);
}

} // namespace
