#include "browse/browse_session.h"

#include "browse/disk_list.h"
#include "browse/file_list.h"
#include "browse/report_lines.h"
#include "browse/reports.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/host/printer.h"
#include "platform/terminal/clock.h"
#include "platform/terminal/keyboard.h"
#include "settings/drives.h"
#include "settings/settings.h"
#include "tui/screen.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string read_file(const std::string& path) {
    // Binary mode keeps the CR LF pairs for comparison. A file that cannot be opened gives an
    // empty string, so the comparison fails without an exception.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An expected report with today's date in place of @DATE@.
std::string expected_report(const char* name) {
    std::string text = read_file(std::string(TAMSOLIN_TEST_DATA) + "/browse/" + name);
    char day[12];
    format_report_date(dos_get_date(), day);
    size_t at = text.find("@DATE@");
    EXPECT_NE(at, std::string::npos) << name;
    // A failed EXPECT_NE does not leave the function, and replace throws when given npos, so the
    // missing mark is handled here too. The 6 is the length of "@DATE@".
    return at == std::string::npos ? text : text.replace(at, 6, day);
}

struct ReportTest : BrowseSession {
    void SetUp() override {
        BrowseSession::SetUp();
        change_setting(&Settings::print_code_page, CODE_PAGE_LATIN2);
        add_disk("0001", 1440, 1457664, "MS-DOS 5.0 tools");
        add_disk("DEL", 720, 5, "deleted", 1);
        add_disk("AB", 360, 0,
                 "\x83\x85"
                 "d\x8f");
        add_file("COMMAND.COM", "0001", 47845, dos_date(1991, 4, 9), "MS-DOS 5.0");
        add_file("README", "AB", 1200, dos_date(1993, 12, 1), "read me first", "\\DOC\\");
        add_file("GONE.TXT", "0001", 5, dos_date(1990, 1, 1), "GRA \x89 util", "\\", 1);
        add_file("GRA.EXE", "AB", 1234567, dos_date(1985, 1, 31), "gra \x89", "\\GAMES\\");
        add_file("UTIL.ZIP", "0001", 0, dos_date(1999, 12, 31), "Utilities packed");
    }
    void TearDown() override {
        unsetenv("TAMSOLIN_PRINTER");
        BrowseSession::TearDown();
    }

    std::string report_path() const { return home + "report.lst"; }

    int create_report() const {
        int handle = -1;
        EXPECT_EQ(dos_create(report_path().c_str(), ATTR_ARCHIVE, handle), DOS_OK);
        return handle;
    }
};

TEST_F(ReportTest, FileReportsOfEveryModeByteForByte) {
    struct Case {
        FileListMode mode;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {FileListMode::ALL, "", "all.lst"},
        {FileListMode::OF_DISK, "0001", "disk0001.lst"},
        {FileListMode::BY_PATTERN, "*.exe", "search.lst"},
        {FileListMode::BY_KEYWORD, "gra \x89", "keyword.lst"},
    };
    for (const Case& c : cases) {
        write_file_report(create_report(), c.mode, c.key);
        EXPECT_EQ(read_file(report_path()), expected_report(c.expected)) << c.expected;
        EXPECT_EQ(dos_open_file_count(), 0) << "the report closes its files";
    }
}

TEST_F(ReportTest, DiskReportByteForByteListsEveryDiskEvenFromAKeywordList) {
    write_disk_report(create_report());
    EXPECT_EQ(read_file(report_path()), expected_report("disks.lst"));
    // F7 in a Find disks list writes the same report.
    std::string path = home + "found.lst";
    key(KEY_F7);
    then([] { EXPECT_NE(row_text(13).find("disks.lst"), std::string::npos); });
    keys(path.c_str());
    key(KEY_ENTER);
    key(KEY_ESC);
    show_disk_list(DiskListMode::BY_KEYWORD, "tools");
    EXPECT_EQ(read_file(path), expected_report("disks.lst"));
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(ReportTest, ListFileNamesOfferedByMode) {
    struct Case {
        FileListMode mode;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {FileListMode::ALL, "", "all.lst"},
        {FileListMode::OF_DISK, "0001", "disk0001.lst"},
        {FileListMode::BY_PATTERN, "*.EXE", "search.lst"},
        {FileListMode::BY_KEYWORD, "GAMES", "GAMES.lst"},
        {FileListMode::BY_KEYWORD, "UTILITIES", "UTILITIE.lst"},
    };
    for (const Case& c : cases) {
        char name[16];
        default_list_file_name(c.mode, c.key, name);
        EXPECT_EQ(std::string(name), c.expected);
    }
}

TEST_F(ReportTest, F7InAFileListOffersTheNameAndWritesTheReport) {
    std::string path = home + "mine.lst";
    key(KEY_F7);
    then([] { EXPECT_NE(row_text(13).find("UTIL.lst"), std::string::npos); });
    keys(path.c_str());
    key(KEY_ENTER);
    key(KEY_ESC);
    show_file_list(FileListMode::BY_KEYWORD, "util", FOUND_FILES_CAPACITY);
    std::string text = read_file(path);
    EXPECT_NE(text.find("Files found by a keyword UTIL\r\n"), std::string::npos);
    EXPECT_NE(text.find("util    .zip 0001         0 12-31-99  Utilities packed\r\n"),
              std::string::npos);
    EXPECT_EQ(text.find("gone"), std::string::npos);
    EXPECT_EQ(keys_left(), 0);
}

// A name or comment holding terminal controls reaches the list file as stand-ins, so that
// showing the file cannot drive the terminal; Polish letters stay letters.
TEST_F(ReportTest, ControlBytesInRecordsBecomeStandInsInTheListFile) {
    add_file("\x1b]2;PWN\x07", "AB", 1, dos_date(2000, 1, 1),
             "x\x1b[J\x9b"
             "2J\x7f\x89\r\n");
    write_file_report(create_report(), FileListMode::OF_DISK, "AB");
    std::string text = read_file(report_path());
    ASSERT_NE(text.find("_]2;pwn_"), std::string::npos) << text;
    EXPECT_NE(text.find("x_[J_2J_\xA5__\r\n"), std::string::npos) << text; // a letter stays one
    for (size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<uint8_t>(text[i]);
        bool line_end = (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ||
                        (byte == '\n' && i > 0 && text[i - 1] == '\r');
        EXPECT_TRUE(line_end || (byte >= 0x20 && byte != 0x7F && (byte < 0x92 || byte > 0x9F)))
            << "byte " << int(byte) << " at " << i;
    }
}

TEST_F(ReportTest, AListFileThatCannotBeCreatedIsNamedInTheMessage) {
    std::string missing = home + "no/such/folder/x.lst";
    // 60 characters: longer than a message line leaves room for, still within the editor's 64.
    std::string long_name = home + "missing/";
    long_name += std::string(58 - long_name.size(), 'n') + "/x";
    key(KEY_F7);
    keys(missing.c_str());
    key(KEY_ENTER);
    expect_dialog("Cannot create " + missing);
    key(KEY_F7);
    keys(long_name.c_str());
    key(KEY_ENTER);
    expect_dialog("Cannot create this file !");
    key(KEY_ESC);
    show_file_list(FileListMode::ALL, "", ALL_FILES_CAPACITY);

    key(KEY_F7);
    keys(missing.c_str());
    key(KEY_ENTER);
    expect_dialog("Cannot open " + missing);
    key(KEY_ESC);
    show_disk_list(DiskListMode::ALL, "");
    EXPECT_EQ(keys_left(), 0);
    EXPECT_EQ(dos_open_file_count(), 0);
}

TEST_F(ReportTest, PrinterTakesTheReportAsOneJob) {
    std::string printed = home + "printed.txt";
    setenv("TAMSOLIN_PRINTER", ("cat > '" + printed + "'").c_str(), 1);
    key(KEY_F6);
    expect_dialog("Print this list of files ?", char_key('y'));
    key(KEY_ESC);
    show_file_list(FileListMode::BY_PATTERN, "*.exe", FOUND_FILES_CAPACITY);
    EXPECT_EQ(read_file(printed), expected_report("search.lst"));

    key(KEY_F6);
    expect_dialog("Print disk list ?", char_key('y'));
    key(KEY_ESC);
    show_disk_list(DiskListMode::ALL, "");
    EXPECT_EQ(read_file(printed), expected_report("disks.lst"));
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(ReportTest, APrinterCommandThatFailsIsAPrinterNotReady) {
    struct Case {
        const char* command; // nullptr: no printer at all
        bool file_list;
    };
    std::string empty_path = home + "empty-path";
    const Case cases[] = {
        {"exit 3", true},
        {"no-such-printer-command-here", false},
        {"head -c 10 >/dev/null; exit 1", true},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        if (c.command) {
            setenv("TAMSOLIN_PRINTER", c.command, 1);
        } else {
            unsetenv("TAMSOLIN_PRINTER");
            setenv("PATH", empty_path.c_str(), 1); // no lpr either
        }
        key(KEY_F6);
        if (c.file_list) {
            expect_dialog("Print this list of files ?", char_key('y'));
            expect_dialog("Printer is not ready !");
            key(KEY_ESC);
            show_file_list(FileListMode::ALL, "", ALL_FILES_CAPACITY);
        } else {
            expect_dialog("Print disk list ?", char_key('y'));
            expect_dialog("Printer is not ready !");
            key(KEY_ESC);
            show_disk_list(DiskListMode::ALL, "");
        }
        setenv("PATH", saved_path.c_str(), 1);
        EXPECT_EQ(keys_left(), 0) << (c.command ? c.command : "no printer");
    }
}

TEST_F(ReportTest, APrinterThatStopsTakingAReportIsNotReadyWithinItsTimeLimit) {
    // 5,000 lines fill the pipe many times over; the command never reads or ends.
    add_numbered_files(5000);
    set_printer_time_limit_for_tests(300);
    setenv("TAMSOLIN_PRINTER", "exec sleep 20", 1);
    auto start = std::chrono::steady_clock::now();
    key(KEY_F6);
    expect_dialog("Print this list of files ?", char_key('y'));
    expect_dialog("Printer is not ready !");
    key(KEY_ESC);
    show_file_list(FileListMode::ALL, "", ALL_FILES_CAPACITY);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6))
        << "bounded by the limit, not by the command's 20 s";
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(ReportTest, AReportFromALargeCatalogueMatchesRecordForRecord) {
    write_home_file("QM_FILES.DAT", "");
    add_numbered_files(5000, "Pascal", 7);
    write_file_report(create_report(), FileListMode::BY_KEYWORD, "pascal");
    std::string text = read_file(report_path());
    size_t lines = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
        ++lines;
    }
    EXPECT_EQ(lines, 6u + 715u); // the head's line ends and one line per 7th file
    EXPECT_NE(text.find("file4998.txt 0001      5998"), std::string::npos);
}

} // namespace
