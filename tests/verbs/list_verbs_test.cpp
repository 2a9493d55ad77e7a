#include "platform/terminal/cp437_utf8.h"
#include "support/record_builders.h"
#include "verb_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

namespace {

// A DOS date: years since 1980 from bit 9 up, the month in bits 5 to 8, the day below. 11, 4 and 9
// make 1991-04-09.
constexpr uint16_t DATE_1991_04_09 = (11 << 9) | (4 << 5) | 9;
// Year 20, month 0, day 1. No calendar has this date, but the lists print its fields as they are:
// 2000-00-01.
constexpr uint16_t DATE_MONTH_0 = (20 << 9) | 1;

// One file record in the forms needed: the values to store, and beside the date and the comment
// the text the program must print for them.
struct ListedFile {
    const char* disk;
    const char* name;
    uint32_t size;
    uint16_t date;
    const char* date_text;
    const char* comment;      // as stored, in the internal code page
    const char* comment_utf8; // as the lists show it
    const char* folder;
};

// Names and comments for the Find files rules; a text with a comma and quotes, Polish
// letters, a date with month 0.
const ListedFile FILES[] = {
    {"D1", "COMMAND.COM", 54645, DATE_1991_04_09, "1991-04-09", "MS-DOS 5.0 tools",
     "MS-DOS 5.0 tools", "\\"},
    {"D1", "COMMAND.C", 10, DATE_1991_04_09, "1991-04-09", "Dosshell", "Dosshell", "\\SRC\\"},
    {"D1", "CONFIG.SYS", 120, DATE_MONTH_0, "2000-00-01", "D O S", "D O S", "\\"},
    {"D2", "README", 7, DATE_1991_04_09, "1991-04-09", "say \"hi\", then go", "say \"hi\", then go",
     "\\DOCS\\"},
    {"D2", "READ.ME", 8, DATE_1991_04_09, "1991-04-09",
     "\x87\x8e\x8c"
     "w",
     "Żółw", "\\DOCS\\OLD\\"},
    {"D2", "A.TXT", 1, DATE_1991_04_09, "1991-04-09", "", "", "\\"},
    {"D2", "NOTES.TXT", 2, DATE_1991_04_09, "1991-04-09", "line\r\nbreak", "line\r\nbreak", "\\"},
    {"D1", "X.TXTX", 3, DATE_1991_04_09, "1991-04-09", "", "", "\\"},
};

struct ListVerbs : ::testing::Test {
    VerbHome home;
    void SetUp() override {
        // The deleted disk stands between the two in use, so skipping it must not end the list.
        // The comment of D2 is split because d is a hexadecimal digit and would be read into the
        // escape.
        std::string disks = disk_bytes({.id = "D1",
                                        .comment = "MS-DOS, \"boot\"",
                                        .capacity_kb = 1440,
                                        .free_bytes = 1000}) +
                            disk_bytes({.id = "GONE", .comment = "dos", .deleted = 1}) +
                            disk_bytes({.id = "D2",
                                        .comment = "\x80"
                                                   "d",
                                        .capacity_kb = 720,
                                        .free_bytes = 362496});
        // This record comes first and would match a search for "dos" on D1 if deleted records were
        // not left out.
        std::string files =
            file_bytes({.name = "DELETED.DOS", .disk_id = "D1", .comment = "dos", .deleted = 1});
        for (const ListedFile& file : FILES) {
            files += file_bytes({.name = file.name,
                                 .disk_id = file.disk,
                                 .size = file.size,
                                 .date = file.date,
                                 .comment = file.comment,
                                 .dir_path = file.folder});
        }
        write(home.home + "QM_DISKS.DAT", disks);
        write(home.home + "QM_FILES.DAT", files);
        // Fields are separated by tabs, so the comma and the quotes in the path need no escaping
        // here; they do in the CSV output. D1 has no line and must be shown with an empty source.
        write(home.home + "QM_SOURCES.TXT", "D2\timage\t737280\t5\t0\t/images/d2, \"old\".img\n");
    }
    static void write(const std::string& path, const std::string& bytes) {
        // The stream closes at the end of the statement, so the program run next finds the
        // complete file.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // The names `files ARGUMENTS` lists in JSON, in order.
    std::vector<std::string> names(const std::string& arguments) const {
        VerbResult result = home.run("files --format json " + arguments);
        EXPECT_EQ(result.code, 0) << arguments << "\n" << result.err;
        std::vector<std::string> found;
        std::istringstream lines(result.out);
        for (std::string line; std::getline(lines, line);) {
            // A row without a name throws instead of adding an empty entry.
            found.push_back(nlohmann::json::parse(line).at("name"));
        }
        return found;
    }
};

TEST_F(ListVerbs, CsvAndJsonReadBackByPythonEqualTheRecords) {
    nlohmann::ordered_json expected = nlohmann::ordered_json::array();
    for (const ListedFile& file : FILES) {
        expected.push_back({{"disk", file.disk},
                            {"name", file.name},
                            {"size", file.size},
                            {"date", file.date_text},
                            {"comment", file.comment_utf8},
                            {"folder", file.folder},
                            // Records without details: the path is their folder and name.
                            {"long_name", ""},
                            {"time", ""},
                            {"attributes", ""},
                            {"path", std::string(file.folder) + file.name}});
    }
    std::string dir = home.dir.path;
    std::ofstream(dir + "expected.json") << expected.dump();
    std::ofstream(dir + "files.csv", std::ios::binary) << home.run("files --format csv").out;
    std::ofstream(dir + "files.json", std::ios::binary) << home.run("files --format json").out;
    std::ofstream(dir + "check.py") << R"(import csv, json, sys
expected = json.load(open(sys.argv[1], encoding="utf-8"))
with open(sys.argv[2], newline="", encoding="utf-8") as f:
    reader = csv.DictReader(f)
    rows = list(reader)
    fields = reader.fieldnames
objects = [json.loads(line) for line in open(sys.argv[3], encoding="utf-8")]
as_text = [{key: str(value) for key, value in row.items()} for row in expected]
print("fields", fields == list(expected[0].keys()))
print("csv", rows == as_text)
print("json", objects == expected)
)";
    std::string verdict = run_command(
        "python3 " + shell_quote(dir + "check.py") + " " + shell_quote(dir + "expected.json") +
        " " + shell_quote(dir + "files.csv") + " " + shell_quote(dir + "files.json"));
    EXPECT_EQ(verdict, "fields True\ncsv True\njson True\n");
}

TEST_F(ListVerbs, PatternsKeywordsAndDisksSelectAsFindFilesDoesAndDeletedRecordsNeverShow) {
    using Names = std::vector<std::string>;
    const Names every{"COMMAND.COM", "COMMAND.C", "CONFIG.SYS", "README",
                      "READ.ME",     "A.TXT",     "NOTES.TXT",  "X.TXTX"};
    struct Case {
        const char* arguments;
        Names expected;
    };
    const Case cases[] = {
        {"", every},
        {"--name '*'", every},
        {"--name '*.*'", every},
        {"--name C?MMAND", {"COMMAND.COM", "COMMAND.C"}},
        {"--name COMMAND.C", {"COMMAND.COM", "COMMAND.C"}},
        {"--name COMMAND.COMX", {}},
        {"--name '*A.TXT'", {"A.TXT", "NOTES.TXT", "X.TXTX"}},
        {"--name .TXT", {"A.TXT", "NOTES.TXT", "X.TXTX"}},
        {"--name co", {"COMMAND.COM", "COMMAND.C", "CONFIG.SYS"}},
        {"--name READ.", {"README", "READ.ME"}},
        {"--name '??????"
         "'",
         {"COMMAND.COM", "COMMAND.C", "CONFIG.SYS", "README"}},
        {"--comment dos", {"COMMAND.COM", "COMMAND.C"}},
        // Only ASCII letters are compared without case; Polish letters stay as they are.
        {"--comment 'Żół'", {"READ.ME"}},
        {"--comment 'żół'", {}},
        {"--comment 'ŻÓŁ'", {}},
        {"--comment '\"HI\",'", {"README"}},
        {"--disk d2", {"README", "READ.ME", "A.TXT", "NOTES.TXT"}},
        {"--disk D1 --name '*.C*'", {"COMMAND.COM", "COMMAND.C"}},
        {"--disk D2 --comment e --name '*.*'", {"README", "NOTES.TXT"}},
        {"--disk D1 --name NOTHING", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names(c.arguments), c.expected) << c.arguments;
    }
}

// A disk deleted from the catalogue is not in it any more.
TEST_F(ListVerbs, ADiskTheCatalogueDoesNotHoldIsNamedOnStandardErrorWithCode1) {
    for (const char* id : {"NOPE", "GONE", "gone", "D"}) {
        for (const char* format : {"text", "csv", "json"}) {
            VerbResult result = home.run(std::string("files --disk ") + id + " --format " + format);
            EXPECT_EQ(result.code, 1) << id << " " << format;
            EXPECT_EQ(result.out, "") << id << " " << format;
            EXPECT_EQ(result.err, std::string("tamsolin: the catalogue holds no disk ") + id + "\n")
                << format;
        }
    }
}

TEST_F(ListVerbs, TheDiskListShowsTheRecordsInUseWithTheirSourcesInEveryFormat) {
    VerbResult text = home.run("disks");
    EXPECT_EQ(text.code, 0) << text.err;
    std::string pad(53, ' ');
    EXPECT_EQ(text.out, "id   capacity_kb free_bytes comment" + std::string(48, ' ') + "source" +
                            std::string(19, ' ') + "label" + std::string(7, ' ') +
                            "serial\n"
                            "D1          1440       1000 MS-DOS, \"boot\"\n"
                            "D2           720     362496 Ąd" +
                            pad + "/images/d2, \"old\".img\n");
    VerbResult csv = home.run("disks --format csv");
    EXPECT_EQ(csv.out, "id,capacity_kb,free_bytes,comment,source,label,serial\n"
                       "D1,1440,1000,\"MS-DOS, \"\"boot\"\"\",,,\n"
                       "D2,720,362496,Ąd,\"/images/d2, \"\"old\"\".img\",,\n");
    VerbResult json = home.run("disks --format json --comment dos");
    EXPECT_EQ(json.out, "{\"id\":\"D1\",\"capacity_kb\":1440,\"free_bytes\":1000,"
                        "\"comment\":\"MS-DOS, \\\"boot\\\"\",\"source\":\"\",\"label\":\"\","
                        "\"serial\":\"\"}\n");
    VerbResult wrong = home.run("disks --format xml");
    EXPECT_EQ(wrong.code, 64);
    EXPECT_EQ(wrong.out, "");
}

TEST_F(ListVerbs, TheFileListInTextHasAlignedColumns) {
    VerbResult text = home.run("files --disk D1 --name 'COMMAND.*'");
    EXPECT_EQ(text.code, 0) << text.err;
    EXPECT_EQ(text.out, "disk name               size date       comment" + std::string(35, ' ') +
                            "folder" + std::string(19, ' ') + "long_name" + std::string(16, ' ') +
                            "time     attributes path\n"
                            "D1   COMMAND.COM       54645 1991-04-09 MS-DOS 5.0 tools" +
                            std::string(26, ' ') + "\\" + std::string(24 + 25 + 9 + 11, ' ') +
                            "\\COMMAND.COM\n" + "D1   COMMAND.C            10 1991-04-09 Dosshell" +
                            std::string(34, ' ') + "\\SRC\\" + std::string(20 + 25 + 9 + 11, ' ') +
                            "\\SRC\\COMMAND.C\n");
}

// /dev/full refuses every write as a full disk does.
TEST_F(ListVerbs, AListThatCannotBeWrittenSaysWhy) {
    for (const char* verb : {"disks", "files", "duplicates"}) {
        int status = 0;
        // Grouped, so that the runner's own redirection of standard error does not reach it.
        std::string err = run_command("{ TAMSOLIN_HOME=" + shell_quote(home.home) + " " +
                                          shell_quote(TAMSOLIN_BINARY) + " " + verb +
                                          " --format csv >/dev/full; }",
                                      &status);
        EXPECT_NE(status, 0) << verb;
        EXPECT_EQ(err, "tamsolin: the list could not be written: the disk is full\n") << verb;
    }
}

TEST_F(ListVerbs, AClosedPipeEndsTheListAtOnceWithoutAMessage) {
    std::string many;
    // With 100,000 records the output is much larger than a pipe can buffer, so the program is
    // still writing when head has its two lines and leaves.
    for (int i = 0; i < 100000; ++i) {
        many += file_bytes({.name = "MANY.DAT", .disk_id = "D1", .size = 1});
    }
    write(home.home + "QM_FILES.DAT", many);
    std::string errors = home.dir.path + "pipe.err";
    for (const char* format : {"text", "csv", "json"}) {
        // Bash is named explicitly because PIPESTATUS is its own variable: it gives the status of
        // the program, where $? would give that of head. The error output goes to a file, as a
        // message about the closed pipe would otherwise be missed.
        std::string pipeline = "TAMSOLIN_HOME=" + shell_quote(home.home) + " " +
                               shell_quote(TAMSOLIN_BINARY) + " files --format " + format + " 2>" +
                               shell_quote(errors) +
                               " | head -n 2; echo \"status ${PIPESTATUS[0]}\"";
        std::string out = run_command("bash -c " + shell_quote(pipeline));
        EXPECT_EQ(read_host_file(errors), "") << format;
        // 141 is 128 + 13, the shell's way of reporting a process ended by SIGPIPE.
        EXPECT_EQ(out.substr(out.find("status ")), "status 141\n") << format << "\n" << out;
        // Two lines let through by head and the status line make three.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;
    }
}

} // namespace

namespace {

TEST_F(ListVerbs, ANamePatternWhoseTailIsIgnoredSaysSoAndNamesGlob) {
    struct Case {
        const char* pattern;
        bool told;
    };
    for (const Case& c : {Case{"'*OM*'", true}, Case{"'*A.TXT'", true}, Case{"'*.C*'", false},
                          Case{"'C*.*'", false}, Case{"READ.", false}}) {
        VerbResult result = home.run(std::string("files --name ") + c.pattern);
        EXPECT_EQ(result.code, 0) << c.pattern;
        std::string unquoted(c.pattern);
        std::erase(unquoted, '\'');
        std::string told = "tamsolin files: --name '" + unquoted +
                           "' looks at nothing after a \"*\" in the name or in the extension "
                           "(the Find files rule); --glob '" +
                           unquoted + "' matches it anywhere\n";
        EXPECT_EQ(result.err, c.told ? told : "") << c.pattern;
    }
    // The DOS rule itself is kept: *OM* is every name.
    EXPECT_EQ(names("--name '*OM*'").size(), 8u);
    EXPECT_EQ(names("--glob '*OM*'"), (std::vector<std::string>{"COMMAND.COM", "COMMAND.C"}));
}

TEST_F(ListVerbs, AWrongSizeDateOrAttributeIsOneLineAndAWrongCommandLine) {
    struct Case {
        const char* arguments;
        const char* told;
    };
    const Case cases[] = {
        {"--larger 12X", "--larger: \"12X\" is no size: give digits, with K or M after them for "
                         "KB or MB (100K, 2M)"},
        {"--smaller K", "--smaller: \"K\" is no size: give digits, with K or M after them for KB "
                        "or MB (100K, 2M)"},
        {"--smaller -5", "--smaller: \"-5\" is no size: give digits, with K or M after them for "
                         "KB or MB (100K, 2M)"},
        {"--larger 99999999999999999999", "--larger: \"99999999999999999999\" is no size: give "
                                          "digits, with K or M after them for KB or MB (100K, "
                                          "2M)"},
        {"--larger 17592186044416M", "--larger: \"17592186044416M\" is too large a size"},
        {"--newer 1994-3-1", "--newer: \"1994-3-1\" is no date: give it as YYYY-MM-DD "
                             "(1994-03-01)"},
        {"--older 1994-13-01", "--older: \"1994-13-01\" is no date: give it as YYYY-MM-DD "
                               "(1994-03-01)"},
        {"--older 1993-02-29", "--older: \"1993-02-29\" is no date: that month has 28 days"},
        {"--newer 1994-04-31", "--newer: \"1994-04-31\" is no date: that month has 30 days"},
        {"--attributes hx", "--attributes: \"hx\" are no attributes: give letters of r "
                            "(read-only), h (hidden), s (system) and a (archive)"},
    };
    for (const Case& c : cases) {
        VerbResult result = home.run(std::string("files ") + c.arguments);
        EXPECT_EQ(result.code, 64) << c.arguments;
        EXPECT_EQ(result.out, "") << c.arguments;
        EXPECT_EQ(result.err, std::string(c.told) + "\nRun with --help for more information.\n")
            << c.arguments;
    }
    // A leap day is a day.
    EXPECT_EQ(home.run("files --older 1992-02-29").code, 0);
}

TEST_F(ListVerbs, SizeDateAndNameFiltersCombineWithTheFindFilesOnes) {
    using Names = std::vector<std::string>;
    struct Case {
        const char* arguments;
        Names expected;
    };
    const Case cases[] = {
        {"--larger 7 --smaller 121", {"COMMAND.C", "CONFIG.SYS", "READ.ME"}},
        {"--larger 53K", {"COMMAND.COM"}},
        {"--larger 54K", {}},
        {"--newer 1991-04-08 --older 1991-04-10 --disk D2",
         {"README", "READ.ME", "A.TXT", "NOTES.TXT"}},
        {"--newer 1991-04-09", {"CONFIG.SYS"}}, // a month 0 of 2000 is after 1991
        {"--contains txt", {"A.TXT", "NOTES.TXT", "X.TXTX"}},
        {"--contains docs --in-path", {"README", "READ.ME"}},
        {"--contains 'docs\\old\\read' --in-path", {"READ.ME"}},
        {"--contains docs", {}},
        {"--glob '*.txt'", {"A.TXT", "NOTES.TXT"}},
        {"--glob 'read*' --comment w", {"READ.ME"}},
        {"--glob '?.*' --name '*.TXT*'", {"A.TXT", "X.TXTX"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names(c.arguments), c.expected) << c.arguments;
    }
}

TEST_F(ListVerbs, SortedListsKeepEqualKeysInTheCatalogueOrderInEveryFormat) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(names("--sort size"), (Names{"A.TXT", "NOTES.TXT", "X.TXTX", "README", "READ.ME",
                                           "COMMAND.C", "CONFIG.SYS", "COMMAND.COM"}));
    EXPECT_EQ(names("--sort name --disk D1"),
              (Names{"COMMAND.C", "COMMAND.COM", "CONFIG.SYS", "X.TXTX"}));
    EXPECT_EQ(names("--sort date --contains o"),
              (Names{"COMMAND.COM", "COMMAND.C", "NOTES.TXT", "CONFIG.SYS"}));
    // \a.txt, \docs\old\read.me, \docs\readme, \notes.txt
    EXPECT_EQ(names("--sort path --disk D2"), (Names{"A.TXT", "READ.ME", "README", "NOTES.TXT"}));
    EXPECT_EQ(names("--sort disk --larger 9"), (Names{"COMMAND.COM", "COMMAND.C", "CONFIG.SYS"}));
    // Rows sorted whole, in text (the last column unpadded) and in CSV.
    VerbResult text = home.run("files --sort size --smaller 3");
    std::string blank_details(69, ' ');
    EXPECT_EQ(text.out, "disk name               size date       comment" + std::string(35, ' ') +
                            "folder                   long_name                time     "
                            "attributes path\n"
                            "D2   A.TXT                 1 1991-04-09" +
                            std::string(43, ' ') + "\\" + blank_details + "\\A.TXT\n" +
                            "D2   NOTES.TXT             2 1991-04-09 line\r\nbreak" +
                            std::string(31, ' ') + "\\" + blank_details + "\\NOTES.TXT\n");
    VerbResult csv = home.run("files --format csv --sort name --glob 'read*'");
    EXPECT_EQ(csv.out, "disk,name,size,date,comment,folder,long_name,time,attributes,path\n"
                       "D2,READ.ME,8,1991-04-09,Żółw,\\DOCS\\OLD\\,,,,\\DOCS\\OLD\\READ.ME\n"
                       "D2,README,7,1991-04-09,\"say \"\"hi\"\", then go\",\\DOCS\\,,,,"
                       "\\DOCS\\README\n");
    EXPECT_EQ(home.run("files --sort color").code, 64);
}

} // namespace

namespace {

// The texts of a record are read eight bytes at a time: a byte beyond ASCII must be seen
// wherever it lies before the text's end, and a text may fill its field to the last byte.
TEST_F(ListVerbs, ABytePastAsciiIsConvertedWhereverItLiesInItsField) {
    const char* const PAST_ASCII = "\x87";
    std::vector<std::pair<std::string, std::string>> cases; // comment, name
    for (size_t length : {1, 7, 8, 9, 15, 16, 17, 40, 41}) {
        for (size_t at : {size_t{0}, size_t{7}, size_t{8}, length - 1}) {
            if (at >= length) {
                continue;
            }
            std::string comment(length, 'c');
            comment.replace(at, 1, PAST_ASCII);
            std::string name = "NAMEOFTWELVE";
            name.replace(at % name.size(), 1, PAST_ASCII);
            cases.emplace_back(comment, name);
        }
    }
    std::string files;
    for (const auto& [comment, name] : cases) {
        files += file_bytes({.name = name.c_str(), .disk_id = "D1", .comment = comment.c_str()});
    }
    write(home.home + "QM_FILES.DAT", files);
    VerbResult json = home.run("files --format json");
    ASSERT_EQ(json.code, 0) << json.err;
    std::istringstream lines(json.out);
    size_t row = 0;
    for (std::string line; std::getline(lines, line); ++row) {
        ASSERT_LT(row, cases.size());
        nlohmann::json object = nlohmann::json::parse(line);
        EXPECT_EQ(object.at("comment"), internal_to_utf8(cases[row].first)) << row;
        EXPECT_EQ(object.at("name"), internal_to_utf8(cases[row].second)) << row;
    }
    EXPECT_EQ(row, cases.size());
}

} // namespace
