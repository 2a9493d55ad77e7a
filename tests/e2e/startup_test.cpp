#include "e2e_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(Startup, MissingOrReadOnlyDatabaseFilesAreNamedInOrderAndEndWithCode1) {
    std::string home = make_home();
    // Two files go at once, so the expected output proves that the check names every missing file
    // and keeps the order disks, then programs, instead of stopping at the first.
    std::remove((home + "QM_DISKS.DAT").c_str());
    std::remove((home + "QM_PROGS.DAT").c_str());
    RunResult result = run_program(home);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out,
              "Cannot find " + home + "QM_DISKS.DAT\nCannot find " + home + "QM_PROGS.DAT\n");

    // Empty files count as present databases. Both must be back before the next run, or their
    // names would be printed along with the read-only one.
    write_file(home + "QM_DISKS.DAT", "");
    write_file(home + "QM_PROGS.DAT", "");
    chmod((home + "QM_FILES.DAT").c_str(), 0444);
    result = run_program(home);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "Cannot find " + home + "QM_FILES.DAT\n");
    remove_home(home);
}

std::string link_refusal(const std::string& path) {
    return "Cannot use " + path +
           ": it is a link (set TAMSOLIN_HOME to the folder of the catalogue instead)\n";
}

// Special files in the place of a database file would hang the program or lose records;
// each is told as what it is, with the way to keep the catalogue elsewhere.
TEST(Startup, OnlyPlainFilesAreDatabaseFiles) {
    std::string home = make_home();
    std::string files = home + "QM_FILES.DAT";
    const std::string not_plain = "Cannot use " + files +
                                  ": it is not a plain file (set TAMSOLIN_HOME to the folder "
                                  "of the catalogue)\n";
    struct Case {
        const char* special;
        std::string told;
    };
    const Case cases[] = {
        {"fifo", not_plain},
        {"folder", not_plain},
        {"/dev/zero", link_refusal(files)},
        {"/dev/null", link_refusal(files)},
        {"dangling", link_refusal(files)},
    };
    for (const Case& c : cases) {
        std::remove(files.c_str());
        std::string kind = c.special;
        if (kind == "fifo") {
            ASSERT_EQ(mkfifo(files.c_str(), 0644), 0);
        } else if (kind == "folder") {
            ASSERT_EQ(mkdir(files.c_str(), 0755), 0);
        } else if (kind == "dangling") {
            ASSERT_EQ(symlink((home + "nothing").c_str(), files.c_str()), 0);
        } else {
            ASSERT_EQ(symlink(c.special, files.c_str()), 0);
        }
        RunResult result = run_program(home);
        EXPECT_EQ(result.exit_code, 1) << c.special;
        EXPECT_EQ(result.out, c.told) << c.special;
        std::remove(files.c_str());
        rmdir(files.c_str());
    }
    remove_home(home);
}

// A program folder named that is not there is told once, not as three files missing.
TEST(Startup, ANamedProgramFolderThatIsNotThereIsOneLine) {
    std::string home = make_home();
    for (const std::string& named : {home + "no such folder/", home + "QM_DISKS.DAT/"}) {
        RunResult result = run_program(home, "TAMSOLIN_HOME=" + shell_quote(named));
        EXPECT_EQ(result.exit_code, 1) << named;
        EXPECT_EQ(result.out, "Cannot find the program folder " + named + " (TAMSOLIN_HOME)\n");
    }
    remove_home(home);
}

// A link in the place of a database or settings file would have its target written
// through (run as root, a link to the password file): it is refused, the target untouched.
TEST(Startup, ALinkToAPlainFileIsRefusedAndItsTargetLeftAlone) {
    std::string home = make_home();
    std::string target = home + "passwd.copy";
    const std::string text = "root:x:0:0:root:/root:/bin/bash\n";
    for (const char* name : {"QM_FILES.DAT", "QM_DISKS.DAT", "QM_PROGS.DAT", "QM_CNFG.CFG"}) {
        std::string path = home + name;
        std::remove(path.c_str());
        write_file(target, text);
        ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
        RunResult result = run_program(home);
        EXPECT_EQ(result.exit_code, 1) << name;
        EXPECT_EQ(result.out, link_refusal(path)) << name;
        EXPECT_EQ(read_file(target), text) << name;
        std::remove(path.c_str());
        if (std::string(name) != "QM_CNFG.CFG") {
            write_file(path, "");
        }
    }
    remove_home(home);
}

// A journal laid out by hand: a change of disk AB not committed, its old file record 0.
std::string prepared_journal() {
    // Low byte first: 0x1234 gives the bytes 34 12. u32 puts the low word first in the same way.
    auto u16 = [](uint16_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
    };
    auto u32 = [&](uint32_t v) {
        return u16(static_cast<uint16_t>(v)) + u16(static_cast<uint16_t>(v >> 16));
    };
    // The lengths are given because these texts hold zero bytes: without the 5, "AB\0\0\0" would
    // end after AB. The body comes to 99 bytes and the checksum makes it 103.
    std::string body = std::string("QMJRNL1\0", 8) + u16(1) + std::string("AB\0\0\0", 5) + u32(0) +
                       u32(0xFFFFFFFF) + std::string(68, '\0') + u32(1) + u32(0);
    // 32-bit FNV-1a over the whole body, wrapping at 32 bits. The bytes must be read as unsigned
    // char: a signed 0xFF would be widened to 0xFFFFFFFF and spoil the upper bits of the sum.
    uint32_t sum = 2166136261u;
    for (unsigned char c : body) {
        sum = (sum ^ c) * 16777619u;
    }
    return body + u32(sum);
}

// A kill in the middle of an Update left new file records and the journal: the start takes
// them back before anything reads the catalogue.
TEST(Startup, AChangeLeftUnfinishedIsTakenBackBeforeTheStart) {
    ScratchHome scratch;
    const std::string& home = scratch.path;
    write_file(home + "QM_DISKS.DAT", disk_record("AB", 1440, 100, "kept"));
    write_file(home + "QM_FILES.DAT",
               file_record("OLD.TXT", 1, "AB") + file_record("NEW.TXT", 2, "AB"));
    write_file(home + "QM_JRNL.DAT", prepared_journal());
    RunResult result = run_program(home);
    EXPECT_EQ(result.exit_code, 4) << "the checks passed, only the terminal is missing";
    std::string files = read_file(home + "QM_FILES.DAT");
    // Taking a record back marks it and does not shorten the file, so there are still two records.
    // The mark is the first two bytes: 0 0 is in use, 1 0 is free.
    ASSERT_EQ(files.size(), 2 * 133u);
    EXPECT_EQ(files.substr(0, 2), std::string(2, '\0')) << "the old record stays";
    EXPECT_EQ(files.substr(133, 2), std::string("\1\0", 2)) << "the new one is taken back";
    EXPECT_EQ(read_file(home + "QM_JRNL.DAT"), "");
    EXPECT_EQ(read_file(home + "QM_DISKS.DAT"), disk_record("AB", 1440, 100, "kept"));
}

TEST(Startup, VersionAndMemoryChecksComeFirst) {
    struct Case {
        const char* env;
        int exit_code;
        const char* out;
    };
    const Case cases[] = {
        {"TAMSOLIN_DOS_VERSION=3.20", 3, "MS/PC DOS version 3.30 or higher required\n"},
        {"TAMSOLIN_DOS_VERSION=2.11", 3, "MS/PC DOS version 3.30 or higher required\n"},
        {"TAMSOLIN_FREE_MEMORY=40959", 2, "Not enough memory !\n\n"},
    };
    std::string home = make_home();
    // With this file gone, a start that looked at the database first would end with code 1 and
    // "Cannot find", so codes 3 and 2 also prove the order of the checks.
    std::remove((home + "QM_DISKS.DAT").c_str()); // the later check must not be reached
    for (const Case& c : cases) {
        RunResult result = run_program(home, c.env);
        EXPECT_EQ(result.exit_code, c.exit_code) << c.env;
        EXPECT_EQ(result.out, c.out) << c.env;
    }
    remove_home(home);
}

TEST(Startup, AcceptedVersionsGoOnToTheTerminalWhichIsRequired) {
    std::string home = make_home();
    // 3.30 is the lowest version accepted, the other side of the 3.20 refused above.
    for (const char* env : {"TAMSOLIN_DOS_VERSION=3.30", "TAMSOLIN_DOS_VERSION=4.0", ""}) {
        RunResult result = run_program(home, env);
        // The complaint about the terminal goes to the error stream, so standard output stays
        // empty. A code other than 3 shows that the version was accepted.
        EXPECT_EQ(result.out, "") << env;
        EXPECT_NE(result.exit_code, 0) << env;
        EXPECT_NE(result.exit_code, 3) << env;
        EXPECT_NE(result.err.find("terminal"), std::string::npos) << result.err;
    }
    remove_home(home);
}

} // namespace
