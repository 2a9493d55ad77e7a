// The command line: --help and --version answer without a terminal and without touching a
// program folder; anything else is a usage error.
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Runs the program with an empty scratch folder as its HOME and can tell afterwards whether it
// created its data folder there. One object may serve several runs, so a single look at the end
// covers them together.
struct OptionRun {
    ScratchHome scratch;
    RunResult run(const std::string& arguments) const {
        // TAMSOLIN_HOME is removed because an inherited value would send the program to another
        // folder and make the later check meaningless. `arguments` goes in unquoted on purpose of
        // splitting: "--help --version" arrives as two arguments.
        return run_command("env -u TAMSOLIN_HOME HOME=" + shell_quote(scratch.path) +
                               " '" TAMSOLIN_BINARY "' " + arguments,
                           scratch.path);
    }
    // .local is the topmost part of ~/.local/share/tamsolin/, so even a partly created path is
    // noticed.
    bool folder_made() const { return std::filesystem::exists(scratch.path + ".local"); }
};

TEST(Options, HelpTellsTheUsageTheEnvironmentTheDriveMapAndTheExitCodes) {
    OptionRun program;
    for (const char* option : {"--help", "-h"}) {
        RunResult result = program.run(option);
        EXPECT_EQ(result.exit_code, 0) << option;
        EXPECT_EQ(result.err, "") << option;
        // rfind with position 0 can match at the very start alone, so this reads as "begins with".
        EXPECT_EQ(result.out.rfind("Usage: tamsolin [--help | --version]\n", 0), 0u) << result.out;
        for (const char* topic :
             {"TAMSOLIN_HOME", "TAMSOLIN_DRIVE_X", "TAMSOLIN_PRINTER", "TAMSOLIN_MOUSE",
              "XDG_DATA_HOME", "NO_COLOR", "drives/A", "~/.local/share/tamsolin/", "QM_DISKS.DAT",
              "Exit codes:", "  4   no terminal", "  64  a wrong command line",
              "at least 80 columns and 25 lines", "First use", "empty drives/ folder",
              "ln -s \"$PWD/floppy.img\" ~/.local/share/tamsolin/drives/A", "New disk"}) {
            EXPECT_NE(result.out.find(topic), std::string::npos) << topic << "\n" << result.out;
        }
    }
    EXPECT_FALSE(program.folder_made());
}

TEST(Options, VersionIsOneLine) {
    OptionRun program;
    RunResult result = program.run("--version");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    // TAMSOLIN_VERSION is a string literal joined to its neighbours at compile time. Comparing the
    // whole output rules out a second line.
    EXPECT_EQ(result.out, "tamsolin " TAMSOLIN_VERSION "\n");
    EXPECT_FALSE(program.folder_made());
}

// As GNU programs do: the first of the answering options decides, the others change nothing.
TEST(Options, TheFirstOfHelpAndVersionDecides) {
    struct Case {
        const char* arguments;
        // Which answer is expected: true for the usage, false for the version line. It follows the
        // first option, so "--version -h -h" still gives the version.
        bool help;
    };
    const Case cases[] = {
        {"--version --help", false}, {"--help --version", true},     {"-h --version", true},
        {"--version -h -h", false},  {"--version --version", false},
    };
    OptionRun program;
    for (const Case& c : cases) {
        RunResult result = program.run(c.arguments);
        EXPECT_EQ(result.exit_code, 0) << c.arguments;
        EXPECT_EQ(result.err, "") << c.arguments;
        if (c.help) {
            EXPECT_EQ(result.out.rfind("Usage: tamsolin [--help | --version]\n", 0), 0u)
                << c.arguments;
        } else {
            EXPECT_EQ(result.out, "tamsolin " TAMSOLIN_VERSION "\n") << c.arguments;
        }
    }
    EXPECT_FALSE(program.folder_made());
}

TEST(Options, AWrongCommandLineGivesTheUsageOnStandardErrorAndCode64) {
    struct Case {
        const char* arguments;
        const char* complaint;
    };
    const Case cases[] = {
        {"--bogus", "tamsolin: unknown option '--bogus'\n"},
        {"-x", "tamsolin: unknown option '-x'\n"},
        {"catalogue.dat", "tamsolin: unexpected argument 'catalogue.dat'\n"},
        {"--help --bogus", "tamsolin: unknown option '--bogus'\n"},
        {"--version extra", "tamsolin: unexpected argument 'extra'\n"},
        {"--version --help extra", "tamsolin: unexpected argument 'extra'\n"},
    };
    OptionRun program;
    for (const Case& c : cases) {
        RunResult result = program.run(c.arguments);
        EXPECT_EQ(result.exit_code, 64) << c.arguments;
        EXPECT_EQ(result.out, "") << c.arguments;
        EXPECT_EQ(result.err, std::string(c.complaint) +
                                  "Usage: tamsolin [--help | --version]\n"
                                  "       tamsolin register | update | status | rename | remove | "
                                  "comment | disks | files | members | duplicates "
                                  "[OPTION...] [--help]\n"
                                  "Try 'tamsolin --help' for more information.\n")
            << c.arguments;
    }
    EXPECT_FALSE(program.folder_made());
}

} // namespace
