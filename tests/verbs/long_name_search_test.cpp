// The search filters of `files` on what a Windows 95 diskette keeps beside the DOS records:
// long names (of files and folders) and attributes, on a collection made with mtools.
#include "support/fat_tools.h"
#include "verb_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct HostFile {
    const char* path;
    const char* attributes; // for mattrib
    size_t size;
};

const HostFile COLLECTION[] = {
    {"Zażółć gęślą jaźń.txt", "+r", 100},
    {"Übergrößenträger.doc", "+h", 2000},
    {"日本語のファイル.txt", "+s", 300},
    {"Long file name one.txt", "", 4000},
    {"Long file name two.txt", "+r +h +s", 50},
    {"PLAIN.TXT", "", 6000},
    {"Moje dokumenty/Zdjęcia z wakacji/Plaża w Sopocie.jpeg", "", 70000},
    {"Moje dokumenty/Zdjęcia z wakacji/Plaża 2.jpeg", "+h", 80},
    {"Moje dokumenty/Listy/Brief an Müller.txt", "+r", 900},
};

struct LongNameSearch : ::testing::Test {
    VerbHome home;

    void SetUp() override {
        std::string image = home.dir.path + "win95.img";
        std::string source = home.dir.path + "collection/";
        for (const HostFile& file : COLLECTION) {
            std::filesystem::path path = std::filesystem::u8path(source + file.path);
            std::filesystem::create_directories(path.parent_path());
            make_host_file(path.string(), file.size, "1996-05-06 07:08");
        }
        make_fat_image(image, 1440, 12);
        std::vector<std::pair<std::string, std::string>> attributes;
        for (const HostFile& file : COLLECTION) {
            attributes.emplace_back(file.path, file.attributes);
        }
        copy_tree_into_image(image, source, attributes);
        VerbResult registered = home.run("register --no-marker W95 win95.img");
        ASSERT_EQ(registered.code, 0) << registered.err;
    }

    // The long names (or short ones) `files ARGUMENTS` lists, in order.
    std::vector<std::string> listed(const std::string& arguments) const {
        VerbResult result = home.run("files --format json " + arguments);
        EXPECT_EQ(result.code, 0) << arguments << "\n" << result.err;
        std::vector<std::string> names;
        std::istringstream lines(result.out);
        for (std::string line; std::getline(lines, line);) {
            nlohmann::json row = nlohmann::json::parse(line);
            std::string long_name = row.at("long_name");
            names.push_back(long_name.empty() ? row.at("name").get<std::string>() : long_name);
        }
        return names;
    }
};

TEST_F(LongNameSearch, ContainsGlobAndAttributesLookAtTheLongNamesAndAttributesKept) {
    using Names = std::vector<std::string>;
    struct Case {
        const char* arguments;
        Names expected;
    };
    const Case cases[] = {
        {"--contains 'gęślą'", {"Zażółć gęślą jaźń.txt"}},
        {"--contains 'ZAŻÓŁĆ'", {"Zażółć gęślą jaźń.txt"}}, // Polish capitals fold too
        {"--contains 'GRÖSSEN'", {}},
        {"--contains 'übergröße'", {"Übergrößenträger.doc"}},
        {"--contains 'ファイル'", {"日本語のファイル.txt"}},
        {"--contains 'file name'", {"Long file name one.txt", "Long file name two.txt"}},
        {"--contains plain", {"PLAIN.TXT"}},
        {"--contains 'sopocie'", {"Plaża w Sopocie.jpeg"}},
        {"--contains 'zdjęcia'", {}},
        {"--contains 'zdjęcia' --in-path", {"Plaża w Sopocie.jpeg", "Plaża 2.jpeg"}},
        {"--contains 'dokumenty\\listy\\brief' --in-path", {"Brief an Müller.txt"}},
        {"--glob '*.jpeg'", {"Plaża w Sopocie.jpeg", "Plaża 2.jpeg"}},
        {"--glob 'PLAŻA ?.*'", {"Plaża 2.jpeg"}},
        {"--glob '*.jpg'", {}}, // the long name counts, not the alias ending .JPG
        {"--glob 'long*t??.txt'", {"Long file name two.txt"}},
        {"--glob '????????.txt'", {"日本語のファイル.txt"}}, // eight characters, many bytes
        {"--glob '???????.txt'", {}},
        {"--attributes h", {"Übergrößenträger.doc", "Long file name two.txt", "Plaża 2.jpeg"}},
        {"--attributes RHS", {"Long file name two.txt"}},
        {"--attributes r --larger 99", {"Zażółć gęślą jaźń.txt", "Brief an Müller.txt"}},
        {"--attributes a --smaller 100", {"Long file name two.txt", "Plaża 2.jpeg"}},
    };
    // Compared as sets: the catalogue keeps the files in the order mcopy wrote them.
    for (const Case& c : cases) {
        Names got = listed(c.arguments);
        Names expected = c.expected;
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected) << c.arguments;
    }
}

TEST_F(LongNameSearch, SortsByTheLongNameAndTheLongPath) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(listed("--sort name --glob '*.txt'"),
              (Names{"Brief an Müller.txt", "Long file name one.txt", "Long file name two.txt",
                     "PLAIN.TXT", "Zażółć gęślą jaźń.txt", "日本語のファイル.txt"}));
    EXPECT_EQ(
        listed("--sort path --contains 'a'"),
        (Names{"Long file name one.txt", "Long file name two.txt", "Brief an Müller.txt",
               "Plaża 2.jpeg", "Plaża w Sopocie.jpeg", "PLAIN.TXT", "Zażółć gęślą jaźń.txt"}));
}

} // namespace
