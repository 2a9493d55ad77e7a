#include "archive/archive_listing.h"
#include "archive/archive_tools.h"
#include "browse/file_list.h"
#include "catalog/records.h"
#include "platform/terminal/keyboard.h"
#include "register/disk_marker.h"
#include "register/register_session.h"
#include "support/fat_tools.h"
#include "support/record_builders.h"
#include "tui/dialogs.h"

#include <gtest/gtest.h>

namespace {

// The listing window: screen columns 10 to 56, rows 2 to 22; member lines on rows 5 to 21.
constexpr int FIRST_MEMBER_ROW = 5;
constexpr int MEMBER_LINES = 17;

// A file list of disk AB on a registered FAT image in drive A:, its archives made by the
// real tools.
struct ArchiveListing : RegisterSession {
    ScratchDir scratch;

    void SetUp() override {
        RegisterSession::SetUp();
        make_image(360);
        make_sample_files(scratch.path);
        show_main_hints();
    }

    // ASSERT_TRUE returns from this helper alone; a test that calls it still runs on after a
    // failure.
    void mark_diskette(const char* id) { ASSERT_TRUE(create_disk_marker(id)); }

    // Copies an archive from the scratch folder onto the image as `name` and catalogues it.
    void put_archive(const std::string& host_name, const std::string& name,
                     const std::string& dir = "\\") {
        // `dir` must begin and end with a backslash. "\\SUB\\" becomes "/SUB/", the folder is made
        // as "::/SUB" without the last slash, and the file goes to "::/SUB/S.ZIP". The catalogue
        // record keeps the backslashes.
        std::string dos_dir = dir;
        for (char& c : dos_dir) {
            c = c == '\\' ? '/' : c;
        }
        if (dir != "\\") {
            make_dir("::" + dos_dir.substr(0, dos_dir.size() - 1));
        }
        put_file("::" + dos_dir + name, read_host_file(scratch.path + host_name));
        catalogue(name.c_str(), dir.c_str());
    }

    // Adds a record behind those already in the catalogue, so the order of calls is the order of
    // records. No file is put on the image, which lets a test catalogue one that is not there.
    void catalogue(const char* name, const char* dir = "\\") {
        write_home_file("QM_FILES.DAT",
                        read_home_file("QM_FILES.DAT") +
                            file_bytes({.name = name, .disk_id = "AB", .dir_path = dir}));
    }

    void run_in_scratch(const std::string& command) {
        run_command("cd " + shell_quote(scratch.path) + " && " + command);
    }

    // Checks the message line of the open dialog, then answers.
    void expect_dialog(const std::string& text, const std::string& answer = "\r") {
        // The check runs later, when the dialog is open, so the lambda holds its own copy of the
        // text.
        action([text] { EXPECT_TRUE(contains(row_text(11), text)) << row_text(11); });
        keys(answer);
    }

    // The member line as the listing draws it, columns 11 to 55.
    static std::string member_line(int line) {
        return row_picture(FIRST_MEMBER_ROW + line, 11, 45);
    }

    static std::string expected_line(const ListedMember& m) {
        auto right = [](const std::string& text, size_t width) {
            // The text must not be longer than the width, as the unsigned difference would wrap to
            // a huge count.
            return std::string(width - text.size(), ' ') + text;
        };
        int64_t saved = 100 - m.packed * 100 / (m.normal == 0 ? 1 : m.normal);
        std::string ratio = saved >= 0 && saved <= 99 ? std::to_string(saved) + "%" : "???";
        char date[16];
        std::snprintf(date, sizeof date, "%02d-%02d-%02d", m.month, m.day, m.year % 100);
        std::string name = column_name(m.name);
        name.resize(12, ' ');
        return name + "│" + right(std::to_string(m.packed), 9) + "│" +
               right(std::to_string(m.normal), 9) + "│" + right(ratio, 3) + "│" + date;
    }

    void open_file_list() { show_file_list(FileListMode::OF_DISK, "AB", 50); }
};

TEST_F(ArchiveListing, EnterOnAZipAsksForTheDiskChecksItsMarkerAndShowsTheMembers) {
    mark_diskette("AB");
    run_in_scratch("zip -q -X s.zip readme.txt data.bin empty.dat noext");
    put_archive("s.zip", "S.ZIP", "\\SUB\\");
    std::vector<ListedMember> listed = unzip_listing(scratch.path + "s.zip");
    std::string list_row;
    // Taken before Enter opens anything, to compare with the row once the listing is closed.
    // Capturing by reference works because the queue is played inside open_file_list, while these
    // locals still exist.
    action([&] { list_row = row_text(4); });
    keys("\r");
    expect_dialog("Insert disk AB for drive A:");
    action([&] {
        EXPECT_EQ(row_picture(2, 10, 47), "╒════════════╤═════════╤═════════╤═══╤════════╕");
        EXPECT_EQ(trimmed(row_picture(3, 11, 45)), "Name     │  Packed │  Normal │ % │  Date");
        for (size_t i = 0; i < listed.size(); ++i) {
            EXPECT_EQ(member_line(static_cast<int>(i)), expected_line(listed[i]));
        }
        EXPECT_EQ(member_line(static_cast<int>(listed.size())),
                  "            │         │         │   │        ");
        EXPECT_EQ(row_picture(22, 10, 1), "╘");
    });
    keys("\x1b");
    // Esc puts back the file list as it was.
    action([&] { EXPECT_EQ(row_text(4), list_row); });
    keys("\x1b");
    open_file_list();
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(ArchiveListing, PagingThroughFortyMembers) {
    mark_diskette("AB");
    std::string names;
    for (int i = 0; i < 40; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "m%02d.txt", i);
        write_file(scratch.path + name, "x");
        names += std::string(" ") + name;
    }
    run_in_scratch("zip -q -X many.zip" + names);
    put_archive("many.zip", "MANY.ZIP");
    auto first_line_is = [&](const std::string& name, int lines_in_use) {
        // Copies the name and the count, since both parameters are gone by the time the check
        // runs.
        action([=] {
            EXPECT_EQ(member_line(0).substr(0, 12), name);
            for (int line = 0; line < MEMBER_LINES; ++line) {
                bool blank = member_line(line).substr(0, 12) == std::string(12, ' ');
                EXPECT_EQ(blank, line >= lines_in_use) << name << " line " << line;
            }
        });
    };
    keys("\r");
    keys("\r");
    first_line_is("m00     .txt", 17);
    // A page moves 16 of the 17 lines, so the last line of one page heads the next: 0, 16, 32.
    // From 32 there are 40 - 32 = 8 members left, and a further PgDn stays there.
    key(KEY_PGDN);
    first_line_is("m16     .txt", 17);
    key(KEY_PGDN);
    first_line_is("m32     .txt", 8);
    key(KEY_PGDN);
    first_line_is("m32     .txt", 8);
    key(KEY_PGUP);
    key(KEY_PGUP);
    first_line_is("m00     .txt", 17);
    key(KEY_UP);
    first_line_is("m00     .txt", 17);
    // End does not move this window: the Down after it goes from m00 to m01.
    key(KEY_END);
    key(KEY_DOWN);
    first_line_is("m01     .txt", 17);
    keys("\x1b\x1b");
    open_file_list();
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(ArchiveListing, AFewMembersScrollDownToTheLastOne) {
    mark_diskette("AB");
    run_in_scratch("zip -q -X s.zip readme.txt data.bin empty.dat");
    put_archive("s.zip", "S.ZIP");
    keys("\r\r");
    // With the last member already in view PgDn does nothing, but Down goes on until that member
    // is on the top line. The third Down finds it there and changes nothing.
    key(KEY_PGDN);
    action([] { EXPECT_EQ(member_line(0).substr(0, 12), "readme  .txt"); });
    key(KEY_DOWN);
    key(KEY_DOWN);
    key(KEY_DOWN);
    action([] {
        EXPECT_EQ(member_line(0).substr(0, 12), "empty   .dat");
        EXPECT_EQ(member_line(1).substr(0, 12), std::string(12, ' '));
    });
    keys("\x1b\x1b");
    open_file_list();
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(ArchiveListing, TheWrongDisketteOffersIgnoreAndCancelWithCancelFocused) {
    // The records name disk AB, so a marker for CD makes the check fail although the archive
    // itself is on the image.
    mark_diskette("CD");
    run_in_scratch("zip -q -X s.zip readme.txt");
    put_archive("s.zip", "S.ZIP");
    // Enter takes the focused button: Cancel.
    keys("\r");
    keys("\r");
    action([] {
        EXPECT_TRUE(contains(row_text(11), "This is not disk AB !")) << row_text(11);
        EXPECT_TRUE(contains(row_text(13), "Ignore")) << row_text(13);
        EXPECT_TRUE(contains(row_text(13), "Cancel")) << row_text(13);
    });
    keys("\r");
    action([] { EXPECT_FALSE(contains(row_text(3), "Packed")); });
    // Ignore goes on with the diskette in the drive.
    keys("\r\r");
    expect_dialog("This is not disk AB !", "i");
    action([] { EXPECT_EQ(member_line(0).substr(0, 12), "readme  .txt"); });
    keys("\x1b\x1b");
    open_file_list();
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(ArchiveListing, ADisketteWithoutAMarkerIsTheWrongOne) {
    run_in_scratch("zip -q -X s.zip readme.txt");
    put_archive("s.zip", "S.ZIP");
    keys("\r\r");
    expect_dialog("This is not disk AB !", "\x1b");
    action([] { EXPECT_FALSE(contains(row_text(3), "Packed")); });
    keys("\x1b");
    open_file_list();
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(ArchiveListing, MessagesForWhatCannotBeListed) {
    mark_diskette("AB");
    write_file(scratch.path + "BAD.ZIP", "not an archive at all, just text");
    // Begins with the signature of a ZIP central directory entry instead of a local header, so it
    // passes as a ZIP file but has no members.
    write_file(scratch.path + "NONE.ZIP", std::string("PK\x01\x02", 4) + std::string(60, '\0'));
    put_archive("BAD.ZIP", "BAD.ZIP");
    put_archive("NONE.ZIP", "NONE.ZIP");
    catalogue("FOO.ARC");
    catalogue("DATA.A00");
    catalogue("GONE.LZH");
    struct Case {
        const char* message;
        bool prompts;
    };
    // In the order the files were catalogued, as Down steps to the next row after each message.
    // FOO.ARC and DATA.A00 are refused by name before the disk is asked for; GONE.LZH is found
    // missing only after the prompt.
    const Case cases[] = {
        {"This is not a *.ZIP file !", true},     {"This archive is empty !", true},
        {"This is not an archive file !", false}, {"This is not an archive file !", false},
        {"Cannot find file: GONE.LZH !", true},
    };
    for (const Case& c : cases) {
        keys("\r");
        if (c.prompts) {
            expect_dialog("Insert disk AB for drive A:");
        }
        expect_dialog(c.message);
        key(KEY_DOWN);
    }
    keys("\x1b");
    open_file_list();
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(ArchiveListing, CancellingThePromptLeavesTheFileList) {
    mark_diskette("AB");
    run_in_scratch("zip -q -X s.zip readme.txt");
    put_archive("s.zip", "S.ZIP");
    std::vector<std::string> before;
    action([&] {
        // Keeps the whole screen, so that anything the prompt fails to put back shows up, not just
        // the row under the cursor.
        for (int row = 0; row < 25; ++row) {
            before.push_back(row_text(row));
        }
    });
    keys("\r");
    expect_dialog("Insert disk AB for drive A:", "\x1b");
    action([&] {
        for (int row = 0; row < 25; ++row) {
            EXPECT_EQ(row_text(row), before[static_cast<size_t>(row)]) << row;
        }
    });
    keys("\x1b");
    open_file_list();
    EXPECT_EQ(keys_left(), 0);
}

TEST(ArchiveFormat, ChosenFromTheName) {
    struct Case {
        const char* name;
        bool archive;
        ArchiveFormat format;
    };
    const Case cases[] = {
        {"X.ZIP", true, ArchiveFormat::ZIP},
        {"DATA.ARJ", true, ArchiveFormat::ARJ},
        {"DATA.A01", true, ArchiveFormat::ARJ_VOLUME},
        {"DATA.A12", true, ArchiveFormat::ARJ_VOLUME},
        {"DATA.A00", false, ArchiveFormat::ZIP},
        {"FOO.ARC", false, ArchiveFormat::ZIP},
        {"OLD.PAK", true, ArchiveFormat::PAK},
        {"TOOLS.LZH", true, ArchiveFormat::LZH},
        {"SRC.ZOO", true, ArchiveFormat::ZOO},
        {"README.TXT", false, ArchiveFormat::ZIP},
        {"A.ZIP.LZH", true, ArchiveFormat::ZIP},
        {"X.A", false, ArchiveFormat::ZIP},
        {"x.zip", false, ArchiveFormat::ZIP},
    };
    for (const Case& c : cases) {
        ArchiveFormat format = ArchiveFormat::ZIP;
        EXPECT_EQ(archive_format_of(c.name, format), c.archive) << c.name;
        if (c.archive) {
            EXPECT_EQ(format, c.format) << c.name;
        }
    }
}

} // namespace
