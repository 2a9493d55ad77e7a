// An installed copy as a user meets it: no TAMSOLIN_HOME, the catalogue in the user's data
// folder, made on the first start; a portable copy and TAMSOLIN_HOME as before.
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

const char* const MENU_SHOWN = "Show the list of all registered diskettes";
const char* const HINTS_SHOWN = "F3 Execute    F10 Quit"; // dialogs hide them while open
const char* const DATABASE_FILES[] = {"QM_DISKS.DAT", "QM_FILES.DAT", "QM_PROGS.DAT"};

// Looks at the entry itself and does not follow links, so a link to nowhere counts as existing. A
// path that cannot be examined counts as missing.
bool exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

// A copy installed by cmake into a prefix of its own, and an empty home folder beside it.
struct InstalledCopy {
    // Must stay the first member: the paths below are built from it in order of declaration, and
    // it is destroyed last, which removes the whole installation.
    ScratchHome scratch;
    std::string prefix = scratch.path + "prefix/";
    std::string home = scratch.path + "home/";
    std::string program = prefix + "bin/tamsolin";
    std::string user_folder = home + ".local/share/tamsolin/";

    InstalledCopy() {
        // run_tool fails the test if the installation does not end with code 0.
        run_tool(shell_quote(TAMSOLIN_CMAKE) + " --install " + shell_quote(TAMSOLIN_BUILD_DIR) +
                 " --prefix " + shell_quote(prefix));
        // Just the home folder is made; .local and everything below it is left to the program.
        std::filesystem::create_directories(home);
    }

    // The environment of a user who has never heard of TAMSOLIN_HOME, with `extra` added.
    std::string environment(const std::string& extra = "") const {
        // The -u options drop what the test's own environment may hold. `extra` comes after them,
        // so a test can set TAMSOLIN_HOME or XDG_DATA_HOME again. The blank at the end separates
        // the command that follows.
        return "env -u TAMSOLIN_HOME -u XDG_DATA_HOME -u TAMSOLIN_DRIVE_A HOME=" +
               shell_quote(home) + " TAMSOLIN_MOUSE=0 " + extra + " ";
    }
    RunResult run(const std::string& extra = "", const std::string& binary = "") const {
        return run_command(environment(extra) + shell_quote(binary.empty() ? program : binary),
                           scratch.path);
    }
    PaneCommand pane() const {
        // The exit code is kept beside the home folder, not in it, so the home holds just what the
        // program made.
        return {environment() + shell_quote(program), scratch.path + "exit-code.txt"};
    }
};

void expect_empty_catalogue(const std::string& folder) {
    for (const char* name : DATABASE_FILES) {
        std::string path = folder + name;
        // Checked apart from the content, because read_file gives an empty string for a missing
        // file too.
        EXPECT_TRUE(exists(path)) << path;
        EXPECT_EQ(read_file(path), "") << path;
    }
}

TEST(InstalledCopy, InstallPutsTheProgramInBinAndItsManualPageInMan1) {
    InstalledCopy copy;
    // The word struct is needed, since the function stat has the same name as the type.
    struct stat info {};
    ASSERT_EQ(stat(copy.program.c_str(), &info), 0) << copy.program;
    EXPECT_TRUE(S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR)) << copy.program;
    std::string page = read_file(copy.prefix + "share/man/man1/tamsolin.1");
    // rfind with position 0 can match at the very start or not at all, so this asks whether the
    // page begins with the header.
    EXPECT_EQ(page.rfind(".TH TAMSOLIN 1 ", 0), 0u) << page.substr(0, 80);
    EXPECT_NE(page.find("\"Tamsolin " TAMSOLIN_VERSION "\""), std::string::npos)
        << page.substr(0, 80);
}

// Three starts over one user folder: the first makes it, the second registers a floppy, the third
// must find that disk again.
TEST(InstalledCopy, FirstStartMakesAnEmptyCatalogueThatKeepsADiskOverARestart) {
    InstalledCopy copy;
    {
        // Each block ends its tmux session before the next starts, so two programs never have the
        // catalogue open together.
        TmuxSession tmux(copy.pane());
        ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
        expect_empty_catalogue(copy.user_folder);
        tmux.keys("l");
        ASSERT_TRUE(tmux.wait_for("Nothing was found in the database !")) << tmux.screen();
        tmux.keys("Enter");
        // The hints come back when the message has closed; F10 sent earlier could be dropped by
        // the dialog.
        ASSERT_TRUE(tmux.wait_for(HINTS_SHOWN)) << tmux.screen();
        ASSERT_NO_FATAL_FAILURE(quit(tmux));
    }
    struct stat info {};
    ASSERT_EQ(stat(copy.user_folder.c_str(), &info), 0);
    // The mask leaves the nine permission bits: all rights for the owner, none for group and
    // others.
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "the catalogue is private";

    std::string image = copy.scratch.path + "floppies/letters.img";
    make_floppy(image, {"LETTER.TXT", "SUB/NOTES.DOC"});
    // The first start made the empty drive map: linking the image is all that is left to do.
    ASSERT_TRUE(std::filesystem::is_directory(copy.user_folder + "drives"));
    EXPECT_TRUE(std::filesystem::is_empty(copy.user_folder + "drives"));
    // The link named A stands for drive A; the image itself lies outside the user folder.
    std::filesystem::create_symlink(image, copy.user_folder + "drives/A");
    {
        TmuxSession tmux(copy.pane());
        ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
        ASSERT_NO_FATAL_FAILURE(start_new_disk(tmux, "IN1"));
        ASSERT_TRUE(tmux.wait_for("Comment for disk IN1")) << tmux.screen();
        tmux.type("Installed copy");
        ASSERT_TRUE(tmux.wait_for("Installed copy")) << tmux.screen();
        tmux.keys("Enter");
        ASSERT_TRUE(tmux.wait_for("Disk IN1 has been successfuly registered.")) << tmux.screen();
        tmux.keys("Enter");
        ASSERT_TRUE(tmux.wait_for(HINTS_SHOWN)) << tmux.screen();
        ASSERT_NO_FATAL_FAILURE(quit(tmux));
    }
    {
        TmuxSession tmux(copy.pane());
        ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
        tmux.keys("l");
        ASSERT_TRUE(tmux.wait_for(" ENTER Disk list")) << tmux.screen();
        // Row 4 holds the first disk of the list. The ID is right-aligned in four places, so IN1
        // has a blank in front.
        EXPECT_NE(tmux.line(4).find("\u2502 IN1\u2502 1.44 MB\u2502"), std::string::npos)
            << tmux.screen();
        EXPECT_NE(tmux.line(4).find("Installed copy"), std::string::npos) << tmux.screen();
        tmux.keys("Escape");
        ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
        ASSERT_NO_FATAL_FAILURE(quit(tmux));
    }
    // One disk record and two file records, 2 * 133 = 266 bytes; the folder SUB has no record of
    // its own.
    EXPECT_EQ(read_file(copy.user_folder + "QM_DISKS.DAT").size(), 68u);
    EXPECT_EQ(read_file(copy.user_folder + "QM_FILES.DAT").size(), 2u * 133u);
}

// Without a terminal the program ends after the start-up checks, which make the folder.
TEST(InstalledCopy, TheUserFolderFollowsXdgDataHomeWhenItIsAbsolute) {
    InstalledCopy copy;
    std::string data = copy.scratch.path + "data/";
    struct Case {
        std::string env;
        std::string folder;
    };
    // An absolute path is followed; a relative or an empty one falls back to .local/share in the
    // home folder.
    const Case cases[] = {
        {"XDG_DATA_HOME=" + shell_quote(data), data + "tamsolin/"},
        {"XDG_DATA_HOME=relative/data", copy.user_folder},
        {"XDG_DATA_HOME=", copy.user_folder},
    };
    for (const Case& c : cases) {
        // Both possible places are cleared, so every case is a first start and cannot pass on
        // files left by the one before.
        std::filesystem::remove_all(copy.home + ".local");
        std::filesystem::remove_all(data);
        RunResult result = copy.run(c.env);
        EXPECT_EQ(result.out, "") << c.env;
        EXPECT_NE(result.err.find("terminal"), std::string::npos) << c.env << ": " << result.err;
        expect_empty_catalogue(c.folder);
        // The place not chosen must stay untouched: when the catalogue belongs in `data`, .local
        // may not appear, and the other way round.
        EXPECT_FALSE(exists(c.folder == copy.user_folder ? data : copy.home + ".local")) << c.env;
    }
}

TEST(InstalledCopy, AUserFolderMissingAFileIsNotMadeAgain) {
    InstalledCopy copy;
    // This first run makes the folder that the rest of the test damages.
    ASSERT_EQ(copy.run().out, "");
    std::string disks = std::string(68, '\0');
    // Byte 2 is where the ID begins, so the record differs from an empty one, and a file made anew
    // in its place would be noticed.
    disks[2] = 'X';
    write_file(copy.user_folder + "QM_DISKS.DAT", disks);
    std::remove((copy.user_folder + "QM_FILES.DAT").c_str());
    RunResult result = copy.run();
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "Cannot find " + copy.user_folder + "QM_FILES.DAT\n");
    EXPECT_FALSE(exists(copy.user_folder + "QM_FILES.DAT"));
    EXPECT_TRUE(read_file(copy.user_folder + "QM_DISKS.DAT") == disks);
}

TEST(InstalledCopy, AnUnwritableHomeIsToldAndEndsWithCode1) {
    InstalledCopy copy;
    // A plain file in the place of the folder stops its creation even for root, whom missing write
    // permission would not stop.
    write_file(copy.home + ".local", "a file where the folder would go");
    RunResult result = copy.run();
    EXPECT_EQ(result.exit_code, 1);
    // The system's reason follows the colon and can differ, so just the beginning is compared.
    EXPECT_EQ(result.out.rfind("Cannot create " + copy.user_folder + ": ", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("Cannot find " + copy.user_folder + "QM_DISKS.DAT\n"),
              std::string::npos)
        << result.out;
}

TEST(InstalledCopy, APortableCopyAndTamsolinHomeKeepTheirFolders) {
    InstalledCopy copy;
    std::string portable = copy.scratch.path + "portable/";
    std::filesystem::create_directories(portable);
    // copy_file takes the permissions along, so the copy can be run.
    std::filesystem::copy_file(copy.program, portable + "tamsolin");
    for (const char* name : DATABASE_FILES) {
        write_file(portable + name, "");
    }
    // All three files lie beside this copy, so it must use them and make nothing in the home
    // folder.
    RunResult result = copy.run("", portable + "tamsolin");
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("terminal"), std::string::npos) << result.err;
    EXPECT_FALSE(exists(copy.home + ".local")) << "the files beside the program are used";

    std::string named = copy.scratch.path + "named/";
    std::filesystem::create_directories(named);
    // One of the three files is there, so exactly the other two must be reported as missing, a
    // line for each.
    write_file(named + "QM_FILES.DAT", "");
    // Run with the portable copy on purpose: the named folder must win even over a complete set of
    // files beside the program.
    result = copy.run("TAMSOLIN_HOME=" + shell_quote(named), portable + "tamsolin");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out,
              "Cannot find " + named + "QM_DISKS.DAT\nCannot find " + named + "QM_PROGS.DAT\n");
    EXPECT_FALSE(exists(named + "QM_DISKS.DAT")) << "only the user's own folder is made";
    EXPECT_FALSE(exists(copy.home + ".local"));

    // With one of its files gone the copy no longer counts as portable, and the run makes the
    // catalogue in the user's folder instead.
    std::remove((portable + "QM_DISKS.DAT").c_str());
    result = copy.run("", portable + "tamsolin");
    EXPECT_EQ(result.out, "");
    expect_empty_catalogue(copy.user_folder);
    EXPECT_FALSE(exists(portable + "QM_DISKS.DAT")) << "not a portable copy any more";
}

} // namespace
