// Long names, times, attributes, labels and serial numbers as the real tools see them: a
// collection made with mtools from host files named in Polish, German and Japanese, in deep
// folders, with names whose short forms collide, listed by `files` and `disks` and compared
// name by name with `mdir -/ -a`, `mattrib -/`, `minfo` and `mlabel -s`.
#include "support/fat_tools.h"
#include "verb_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// mtools turns host names into long names through the locale's character set.
const std::string UTF8 = "LC_ALL=C.UTF-8 ";

struct HostFile {
    const char* path; // under the collection's folder, '/' between folders
    const char* stamp;
    const char* attributes; // for mattrib, as "+r +h"
};

const HostFile COLLECTION[] = {
    {"Zażółć gęślą jaźń.txt", "1994-05-06 07:08", "+r"},
    {"Übergrößenträger.doc", "1996-11-12 13:14", "+h"},
    {"日本語のファイル.txt", "1998-01-02 03:04", "+s -a"},
    {"Long file name one.txt", "1995-02-03 04:05", ""},
    {"Long file name two.txt", "1995-02-03 04:06", "+r +h +s"},
    {"Long file name three.txt", "1995-02-03 04:07", ""},
    {"PLAIN.TXT", "1990-01-01 00:00", ""},
    {"Moje dokumenty/Zdjęcia z wakacji/Plaża w Sopocie.jpeg", "1999-08-07 18:30", "-a"},
    {"Moje dokumenty/Zdjęcia z wakacji/Plaża w Sopocie 2.jpeg", "1999-08-07 18:32", ""},
    {"Moje dokumenty/Listy/Brief an Müller.txt", "1997-03-04 05:06", "+r"},
    {"Ebene eins/Ebene zwei/Ebene drei/Ebene vier/Ebene fünf/tief unten.txt", "2001-09-10 11:12",
     ""},
    {"Ebene eins/Ebene zwei/SHORT/音楽.mid", "2002-10-11 12:13", "+h -a"},
};

struct Seen {
    std::string long_name; // empty when mdir shows none
    std::string minute;    // HH:MM
    std::string attributes;
};

// Every file of the image by its path in long names ("\Moje dokumenty\Listy\Brief an
// Müller.txt"), with the long name and minute mdir shows and the attributes mattrib shows.
std::map<std::string, Seen> seen_by_mtools(const std::string& image) {
    std::map<std::string, Seen> seen;
    std::istringstream listing(run_command(UTF8 + "mdir -/ -a -i " + shell_quote(image) + " ::"));
    std::string folder;
    const std::string heading = "Directory for ::";
    for (std::string line; std::getline(listing, line);) {
        if (line.rfind(heading, 0) == 0) {
            folder = line.substr(heading.size());
            if (folder.back() != '/') {
                folder += '/';
            }
            continue;
        }
        // "NAME     EXT      size YYYY-MM-DD  HH:MM  long name", a short name perhaps in
        // bytes of several columns.
        static const std::regex FILE_LINE(
            R"(^(\S+) +(\S*) +[0-9]+ [0-9]{4}-[0-9]{2}-[0-9]{2}  +([0-9]{1,2}:[0-9]{2})( $|  (.*)$))");
        std::smatch parts;
        if (!std::regex_match(line, parts, FILE_LINE)) {
            continue;
        }
        std::string extension = parts[2];
        Seen file;
        file.minute = parts[3].length() == 4 ? "0" + parts[3].str() : parts[3].str();
        file.long_name = parts[5];
        std::string name = !file.long_name.empty()
                               ? file.long_name
                               : parts[1].str() + (extension.empty() ? "" : "." + extension);
        std::string path = folder + name;
        std::replace(path.begin(), path.end(), '/', '\\');
        seen[path] = file;
    }
    std::istringstream attributes(
        run_command(UTF8 + "mattrib -/ -i " + shell_quote(image) + " ::"));
    for (std::string line; std::getline(attributes, line);) {
        size_t at = line.find("::");
        if (at == std::string::npos) {
            continue;
        }
        std::string path = line.substr(at + 2);
        std::replace(path.begin(), path.end(), '/', '\\');
        auto file = seen.find(path);
        if (file == seen.end()) {
            continue; // a folder
        }
        // "  A  SHR     ::/path": the archive bit, then system, hidden and read-only.
        auto bit = [&](size_t column, char letter) {
            return column < at && line[column] != ' ' ? letter : '-';
        };
        file->second.attributes = {bit(7, 'r'), bit(6, 'h'), bit(5, 's'), bit(2, 'a')};
    }
    return seen;
}

struct LongNames : ::testing::Test {
    VerbHome home;
    std::string image = home.dir.path + "collection.img";

    void SetUp() override {
        std::string source = home.dir.path + "collection/";
        for (const HostFile& file : COLLECTION) {
            std::filesystem::path path = std::filesystem::u8path(source + file.path);
            std::filesystem::create_directories(path.parent_path());
            make_host_file(path.string(), 100, file.stamp);
        }
        make_fat_image(image, 1440, 12, "-i 1234ABCD -n SAMMLUNG");
        std::vector<std::pair<std::string, std::string>> attributes;
        for (const HostFile& file : COLLECTION) {
            attributes.emplace_back(file.path, file.attributes);
        }
        copy_tree_into_image(image, source, attributes);
        ASSERT_TRUE(fsck_clean(image));
    }
};

TEST_F(LongNames, FilesGivesEveryLongNameTimeAndAttributeThatMtoolsShows) {
    VerbResult registered = home.run("register --no-marker T001 " + shell_quote(image));
    ASSERT_EQ(registered.code, 0) << registered.err;
    std::map<std::string, Seen> expected = seen_by_mtools(image);
    ASSERT_EQ(expected.size(), std::size(COLLECTION));
    // The short forms that collide are told apart by their numbers, as mdir shows them.
    std::map<std::string, Seen> listed;
    std::map<std::string, std::string> short_of;
    std::istringstream rows(home.run("files --format json").out);
    for (std::string line; std::getline(rows, line);) {
        nlohmann::json row = nlohmann::json::parse(line);
        std::string path = row.at("path");
        listed[path] = {row.at("long_name"), std::string(row.at("time")).substr(0, 5),
                        row.at("attributes")};
        short_of[path] = std::string(row.at("folder")) + std::string(row.at("name"));
    }
    for (const auto& [path, file] : expected) {
        SCOPED_TRACE(path);
        ASSERT_EQ(listed.count(path), 1u);
        EXPECT_EQ(listed[path].long_name, file.long_name);
        EXPECT_EQ(listed[path].minute, file.minute);
        EXPECT_EQ(listed[path].attributes, file.attributes);
    }
    EXPECT_EQ(listed.size(), expected.size());
    std::set<std::string> colliding;
    for (const char* name : {"one", "two", "three"}) {
        colliding.insert(short_of[std::string("\\Long file name ") + name + ".txt"]);
    }
    EXPECT_EQ(colliding,
              (std::set<std::string>{"\\LONGFI~1.TXT", "\\LONGFI~2.TXT", "\\LONGFI~3.TXT"}));
    EXPECT_EQ(short_of["\\Ebene eins\\Ebene zwei\\SHORT\\音楽.mid"].substr(0, 20),
              "\\EBENEE~1\\EBENEZ~1\\S");

    // The volume as minfo and mlabel see it.
    VerbResult disks = home.run("disks --format json");
    nlohmann::json disk = nlohmann::json::parse(disks.out);
    EXPECT_EQ(disk.at("label"), mlabel_label(image));
    EXPECT_EQ(disk.at("label"), "SAMMLUNG");
    EXPECT_EQ(disk.at("serial"), minfo_serial(image));
    EXPECT_EQ(disk.at("serial"), "1234-ABCD");
}

TEST_F(LongNames, AFolderDriveGivesItsHostNamesAndNoVolume) {
    std::string folder = home.dir.path + "collection";
    VerbResult registered = home.run("register --no-marker F001 " + shell_quote(folder));
    ASSERT_EQ(registered.code, 0) << registered.err;
    std::map<std::string, std::string> long_of;
    std::istringstream rows(home.run("files --format json").out);
    for (std::string line; std::getline(rows, line);) {
        nlohmann::json row = nlohmann::json::parse(line);
        long_of[row.at("path")] = row.at("long_name");
    }
    for (const HostFile& file : COLLECTION) {
        std::string path = std::string("\\") + file.path;
        std::replace(path.begin(), path.end(), '/', '\\');
        std::string name = path.substr(path.rfind('\\') + 1);
        SCOPED_TRACE(path);
        ASSERT_EQ(long_of.count(path), 1u);
        // A host name that is its own DOS name needs no long name beside it.
        EXPECT_EQ(long_of[path], name == "PLAIN.TXT" ? "" : name);
    }
    nlohmann::json disk = nlohmann::json::parse(home.run("disks --format json").out);
    EXPECT_EQ(disk.at("label"), "");
    EXPECT_EQ(disk.at("serial"), "");
}

TEST_F(LongNames, ADiskRegisteredBeforeHasNoDetailsUntilItIsUpdated) {
    ASSERT_EQ(home.run("register --no-marker T001 " + shell_quote(image)).code, 0);
    std::filesystem::remove(home.home + "QM_NAMES.DAT");
    std::filesystem::remove(home.home + "QM_VOLUMES.DAT");
    std::istringstream rows(home.run("files --format json").out);
    int files = 0;
    for (std::string line; std::getline(rows, line); ++files) {
        nlohmann::json row = nlohmann::json::parse(line);
        EXPECT_EQ(row.at("long_name"), "");
        EXPECT_EQ(row.at("time"), "");
        EXPECT_EQ(row.at("path"), std::string(row.at("folder")) + std::string(row.at("name")));
    }
    EXPECT_EQ(files, static_cast<int>(std::size(COLLECTION)));
    EXPECT_EQ(nlohmann::json::parse(home.run("disks --format json").out).at("label"), "");
    run_command(UTF8 + "mattrib -i " + shell_quote(image) + " +r ::/PLAIN.TXT");
    VerbResult updated = home.run("update T001");
    ASSERT_EQ(updated.code, 0) << updated.err;
    EXPECT_NE(home.run("files --format json").out.find("\"long_name\":\"Zażółć gęślą jaźń.txt\""),
              std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(home.run("disks --format json").out).at("serial"), "1234-ABCD");
}

} // namespace
