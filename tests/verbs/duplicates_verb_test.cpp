// tamsolin register keeps content hashes (and with --descriptions the comments diskettes
// carry), and tamsolin duplicates lists the known copies of a generated collection of
// mtools images; CSV and JSON read back by Python's csv and json modules.
#include "catalog/content_hashes.h"
#include "verb_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct DuplicatesVerb : ::testing::Test {
    VerbHome home;

    // Writes a file on the host and gives it a fixed time, so that the date in the catalog is
    // known. The name may contain a folder, which is created. Returns the full path for use in
    // image().
    std::string host_file(const std::string& name, const std::string& bytes,
                          const std::string& stamp = "1994-06-01 10:00") const {
        std::string path = home.dir.path + "files/" + name;
        fs::create_directories(fs::path(path).parent_path());
        // The stream is a temporary and closes at the end of this statement. It has to be closed
        // before touch runs, since a later write would change the time again.
        std::ofstream(path, std::ios::binary) << bytes;
        run_command("touch -d " + shell_quote(stamp) + " " + shell_quote(path));
        return path;
    }

    // Builds a 1440 KB image from pairs of host path and path on the diskette, the latter starting
    // with a slash, and returns the path of the image.
    std::string image(const std::string& name,
                      const std::vector<std::pair<std::string, std::string>>& files) const {
        std::string path = home.dir.path + name;
        make_fat_image(path, 1440, 12);
        for (const auto& [host, dos] : files) {
            // The search starts behind the leading slash, so it finds a folder in "/SUB/DATA.DAT"
            // and creates "/SUB", but none in "/GAME.EXE". Just the direct parent is created, so
            // deeper paths would need their upper folders first.
            if (dos.find('/', 1) != std::string::npos) {
                int status = 0;
                mtools("mmd", path, "::" + dos.substr(0, dos.rfind('/')), &status);
            }
            // The option -m keeps the host file's time, without which the date would be that of
            // the test run.
            mtools("mcopy -m", path, shell_quote(host) + " " + shell_quote("::" + dos));
        }
        return path;
    }

    // Rows of the text list as "group kind disk folder+name match".
    static std::vector<std::string> rows_of(const std::string& json_lines) {
        std::vector<std::string> rows;
        std::istringstream lines(json_lines);
        for (std::string line; std::getline(lines, line);) {
            // Each line is a JSON object of its own. A line that does not parse throws and fails
            // the test.
            nlohmann::json row = nlohmann::json::parse(line);
            // Folder and name are joined without a space. Rows for whole disks have both empty,
            // which is why the expected text has two spaces, as in "1 disk D001  name".
            rows.push_back(std::to_string(row["group"].get<int>()) + " " +
                           row["kind"].get<std::string>() + " " + row["disk"].get<std::string>() +
                           " " + row["folder"].get<std::string>() + row["name"].get<std::string>() +
                           " " + row["match"].get<std::string>());
        }
        return rows;
    }
};

TEST_F(DuplicatesVerb, TheKnownCopiesOfAGeneratedCollectionAndNothingElse) {
    std::string game = host_file("GAME.EXE", std::string(30000, 'g'));
    // The two README files agree in name, length and time and differ in their bytes, so they are
    // copies by name and not by content.
    std::string readme = host_file("a/README.TXT", "read me first\r\n");
    std::string other_readme = host_file("b/README.TXT", "READ ME FIRST\r\n");
    std::string data = host_file("DATA.DAT", std::string(3000, 'd'));
    std::string unique = host_file("UNIQUE.TXT", "only here");
    std::string d1 =
        image("d1.img", {{game, "/GAME.EXE"}, {readme, "/README.TXT"}, {data, "/SUB/DATA.DAT"}});
    // The whole diskette copied file by file onto another one: a byte-for-byte copy of the
    // image would be the same source, which register skips as already registered.
    std::string d2 =
        image("d2.img", {{game, "/GAME.EXE"}, {readme, "/README.TXT"}, {data, "/SUB/DATA.DAT"}});
    // GAME.EXE under another name: a copy that a search by content finds and one by name does not.
    std::string d3 = image("d3.img", {{game, "/PLAY.EXE"}, {unique, "/UNIQUE.TXT"}});
    std::string d4 = image("d4.img", {{other_readme, "/README.TXT"}, {data, "/DATA.DAT"}});
    // The images get the ids D001 to D004 in the order of the arguments, and the expected rows
    // below depend on that.
    VerbResult registered =
        home.run("register --no-marker --first-id D001 " + shell_quote(d1) + " " + shell_quote(d2) +
                 " " + shell_quote(d3) + " " + shell_quote(d4));
    ASSERT_EQ(registered.code, 0) << registered.err;

    VerbResult by_name = home.run("duplicates --format json");
    ASSERT_EQ(by_name.code, 0) << by_name.err;
    // GAME.EXE is on D001 and D002 but has no group here: both copies lie on disks already listed
    // as copies of each other. DATA.DAT and README.TXT are listed because D004, which is outside
    // that pair, has them too.
    EXPECT_EQ(rows_of(by_name.out), (std::vector<std::string>{
                                        "1 disk D001  name",
                                        "1 disk D002  name",
                                        "2 file D001 \\SUB\\DATA.DAT name",
                                        "2 file D002 \\SUB\\DATA.DAT name",
                                        "2 file D004 \\DATA.DAT name",
                                        "3 file D001 \\README.TXT name",
                                        "3 file D002 \\README.TXT name",
                                        "3 file D004 \\README.TXT name",
                                    }));
    VerbResult by_content = home.run("duplicates --by content --format json");
    ASSERT_EQ(by_content.code, 0) << by_content.err;
    // By content the README on D004 no longer matches, so that file is covered by the disk pair
    // and disappears, while PLAY.EXE on D003 brings in a group for GAME.EXE.
    EXPECT_EQ(rows_of(by_content.out), (std::vector<std::string>{
                                           "1 disk D001  content",
                                           "1 disk D002  content",
                                           "2 file D001 \\SUB\\DATA.DAT content",
                                           "2 file D002 \\SUB\\DATA.DAT content",
                                           "2 file D004 \\DATA.DAT content",
                                           "3 file D001 \\GAME.EXE content",
                                           "3 file D002 \\GAME.EXE content",
                                           "3 file D003 \\PLAY.EXE content",
                                       }));

    // The same rows as CSV, read back by Python's csv module.
    std::string dir = home.dir.path;
    std::ofstream(dir + "copies.csv", std::ios::binary)
        << home.run("duplicates --by content --format csv").out;
    std::ofstream(dir + "copies.json", std::ios::binary) << by_content.out;
    // CSV fields read back as strings, so the numbers group and size of the JSON objects are
    // turned into strings before the comparison. Both lists must then agree in fields, values and
    // order.
    std::ofstream(dir + "check.py") << R"(import csv, json, sys
with open(sys.argv[1], newline="") as f:
    rows = list(csv.DictReader(f))
with open(sys.argv[2]) as f:
    objects = [json.loads(line) for line in f]
for o in objects:
    for key in ("group", "size"):
        o[key] = str(o[key])
print(rows == objects, len(rows), rows[5]["size"], rows[5]["date"])
)";
    // Row 5, counted from 0, follows two disk rows and three of DATA.DAT: it is GAME.EXE on D001,
    // with 30000 bytes and the date set by host_file.
    EXPECT_EQ(run_command("python3 " + shell_quote(dir + "check.py") + " " +
                          shell_quote(dir + "copies.csv") + " " + shell_quote(dir + "copies.json")),
              "True 8 30000 1994-06-01\n");

    // A disk registered by the menu program has no hashes: its copy is matched by name.
    std::string d5 = image("d5.img", {{game, "/GAME.EXE"}});
    home.run("register D005 " + shell_quote(d5));
    // Registering has just stored hashes for D005 as well. Rewriting the hash file without them
    // gives a disk that is in the catalog but has no hashes.
    std::string hashes = home.home_file(HASHES_FILE_NAME);
    std::string without_d5;
    // Records have a fixed size, so the file is walked in steps of that size, and the condition
    // stops before an incomplete record at the end.
    for (size_t at = 0; at + HASH_RECORD_SIZE <= hashes.size(); at += HASH_RECORD_SIZE) {
        // Five bytes are compared, the terminating zero included, so an id that merely begins with
        // D005 would be kept.
        if (hashes.compare(at + HASH_DISK_ID, 5, std::string("D005\0", 5)) != 0) {
            without_d5 += hashes.substr(at, HASH_RECORD_SIZE);
        }
    }
    // If nothing had been removed, D005 would still match by content and the check below would not
    // test the fallback.
    ASSERT_LT(without_d5.size(), hashes.size());
    std::ofstream(home.home + HASHES_FILE_NAME, std::ios::binary) << without_d5;
    std::vector<std::string> rows = rows_of(home.run("duplicates --by content --format json").out);
    // The row sits in the group found by content and yet says "name": each row tells how that copy
    // itself was matched.
    EXPECT_NE(std::find(rows.begin(), rows.end(), "3 file D005 \\GAME.EXE name"), rows.end())
        << testing::PrintToString(rows);
}

TEST_F(DuplicatesVerb, DescriptionsAreStoredByteForByteOnlyWhenAsked) {
    // One line for each file: the name, in quotes if it has spaces, then the text. The literal is
    // broken before "extra" because e is a hexadecimal digit and would extend the escape.
    std::string descriptions = host_file(
        "DESCRIPT.ION",
        "GAME.EXE Space game (shareware)\r\n"
        "\"Long file name.txt\" a long name in quotes\r\n"
        "README.TXT A description that goes on far beyond the forty-one characters a record "
        "holds\x04\xC2"
        "extra\r\n"
        "POLISH.TXT Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85\r\n");
    // The first line is empty on purpose for the check below: the comment of the disk is the first
    // line with text, and "more" is not added to it.
    std::string diz = host_file("FILE_ID.DIZ", "\r\nSUPER GAME v2.0 (1994)\r\nmore\r\n");
    std::string game = host_file("GAME.EXE", "game");
    std::string long_name = host_file("Long file name.txt", "long");
    std::string readme = host_file("README.TXT", "readme");
    std::string polish = host_file("POLISH.TXT", "polish");
    std::vector<std::pair<std::string, std::string>> files = {
        {descriptions, "/DESCRIPT.ION"},    {diz, "/FILE_ID.DIZ"},   {game, "/GAME.EXE"},
        {long_name, "/Long file name.txt"}, {readme, "/README.TXT"}, {polish, "/POLISH.TXT"},
    };
    std::string described = image("described.img", files);
    std::string plain = image("plain.img", files);
    // Both images hold the same files, so any difference between S1 and P1 in the records comes
    // from the option.
    ASSERT_EQ(home.run("register --descriptions --no-marker S1 " + shell_quote(described)).code, 0);
    ASSERT_EQ(home.run("register --no-marker P1 " + shell_quote(plain)).code, 0);

    std::map<std::string, std::string> comments;
    for (const FileRecord& record : files_of(home.files(), "S1")) {
        comments[record.name] = record.comment;
    }
    // The description names the long file name while the record has the short one, LONGFI~1.TXT,
    // so the two have to be brought together. The README text is cut after 41 characters, at
    // "the". Polish letters arrive as two UTF-8 bytes and are stored as one internal byte each.
    EXPECT_EQ(comments, (std::map<std::string, std::string>{
                            {"DESCRIPT.ION", ""},
                            {"FILE_ID.DIZ", ""},
                            {"GAME.EXE", "Space game (shareware)"},
                            {"LONGFI~1.TXT", "a long name in quotes"},
                            {"README.TXT", "A description that goes on far beyond the"},
                            {"POLISH.TXT", "Za\x90\x8E\x8C\x8A g\x8B\x8Fl\x89"},
                        }));
    std::vector<DiskRecord> disks = home.disks();
    // The indexes below need both records, in the order of registration: S1, then P1.
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_STREQ(disks[0].comment, "SUPER GAME v2.0 (1994)");
    EXPECT_STREQ(disks[1].comment, "");
    for (const FileRecord& record : files_of(home.files(), "P1")) {
        EXPECT_STREQ(record.comment, "") << record.name << ": without the option, as ever";
    }
}

} // namespace
