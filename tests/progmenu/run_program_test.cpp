#include "platform/terminal/keyboard.h"
#include "platform/terminal/video.h"
#include "progmenu/run_program.h"
#include "support/headless_session.h"
#include "support/key_script.h"
#include "tui/dialogs.h"
#include "tui/screen.h"
#include "tui/screen_snapshot.h"
#include "tui/window.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The limit counts arguments without the program name, so 21 elements pass and the 22nd gives -1.
TEST(SplitCommandLine, BlanksSeparateAndOnlyTwentyArgumentsFit) {
    struct Case {
        const char* line;
        std::vector<std::string> elements; // empty: too many
    };
    std::string words21;
    for (int i = 0; i < 21; ++i) {
        // Two blanks between the words, none after the last; a run of blanks must not produce an
        // empty element.
        words21 += "w" + std::to_string(i) + (i < 20 ? "  " : "");
    }
    const Case cases[] = {
        {"edit  readme.txt", {"edit", "readme.txt"}},
        {"edit", {"edit"}},
        {"a b   c", {"a", "b", "c"}},
        {"\"two words\"", {"\"two", "words\""}}, // no quoting
    };
    for (const Case& c : cases) {
        // Large enough for the longest line here: 21 words with double blanks take 93 characters,
        // and " w21" makes 97.
        char line[132];
        std::strcpy(line, c.line);
        // The extra place is for the null pointer that ends the list, checked below at
        // elements[count].
        const char* elements[MAX_COMMAND_ELEMENTS + 1];
        int16_t count = split_command_line(line, elements);
        ASSERT_EQ(count, static_cast<int16_t>(c.elements.size())) << c.line;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(elements[i], c.elements[static_cast<size_t>(i)]) << c.line;
        }
        EXPECT_EQ(elements[count], nullptr);
    }
    char line[132];
    std::strcpy(line, words21.c_str());
    const char* elements[MAX_COMMAND_ELEMENTS + 1];
    EXPECT_EQ(split_command_line(line, elements), 21);
    EXPECT_STREQ(elements[20], "w20");
    // One word over the limit.
    std::strcpy(line, (words21 + " w21").c_str());
    EXPECT_EQ(split_command_line(line, elements), -1);
}

struct RunProgram : HeadlessSession {
    std::vector<std::string> seen;
    std::filesystem::path old_cwd;
    std::string old_comspec;

    void SetUp() override {
        HeadlessSession::SetUp();
        old_cwd = std::filesystem::current_path();
        std::filesystem::current_path(home);
        const char* comspec = std::getenv("COMSPEC");
        old_comspec = comspec ? comspec : "";
        setenv("COMSPEC", "/bin/sh", 1);
        // The DOS screen as it was at start, and our own screen over it.
        for (int i = 0; i < 80 * 25; ++i) {
            put_cell(i % 80, i / 80, i / 80 == 0 ? 'd' : ' ', 0x07);
        }
        video_set_cursor(0, 1); // under the prompt line
        keep_dos_screen(save_screen());
        fill_screen_pattern();
        show_main_hints();
        set_status(StatusIndicator::READY);
    }
    void TearDown() override {
        std::filesystem::current_path(old_cwd);
        old_comspec.empty() ? unsetenv("COMSPEC") : setenv("COMSPEC", old_comspec.c_str(), 1);
        restore_screen(take_dos_screen());
        HeadlessSession::TearDown();
    }
    void script(const std::string& name, const std::string& body) const {
        write_home_file(name, "#!/bin/sh\n" + body + "\n");
        chmod((home + name).c_str(), 0755);
    }
    void look() {
        headless_push_action([this] { seen.push_back(row_text(11)); });
    }
    bool saw(const std::string& text) const {
        for (const std::string& s : seen) {
            if (s.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    // Runs a command line that starts a child; Enter answers its "*** Press Enter..." step
    // and each of `messages` messages.
    void run(const std::string& command, int messages) {
        look();
        type_key(KEY_ENTER);
        for (int i = 0; i < messages; ++i) {
            look();
            type_key(KEY_ENTER);
        }
        run_program_command(command.c_str());
    }
    // The DOS screen kept for DOS Screen, one row.
    static std::string dos_row(int row) {
        std::string text;
        for (int col = 0; col < 80; ++col) {
            text += static_cast<char>(kept_dos_screen()[4 + (row * 80 + col) * 2]);
        }
        return text;
    }
};

TEST_F(RunProgram, TheChildRunsOnTheDosScreenAndOurScreenComesBackExactly) {
    script("three", "exit 3");
    ScreenBytes before = screen_bytes();
    // The blanks in front are dropped from the echoed line but those between the words stay:
    // "./three   now " is 14 characters. The script prints nothing, so the Enter step follows on
    // row 2.
    run("  ./three   now  ", 1);
    EXPECT_TRUE(saw("Exit code: 3"));
    EXPECT_EQ(screen_bytes(), before);
    EXPECT_EQ(dos_row(0), std::string(80, 'd'));
    EXPECT_EQ(dos_row(1).substr(0, 14), "./three   now ");
    EXPECT_EQ(dos_row(2).substr(0, 18), "*** Press Enter...");
    EXPECT_EQ(read_home_file("QM_CNFG.CFG").size(), 32u) << "settings written first";
}

TEST_F(RunProgram, ExitCodeZeroShowsNoMessage) {
    script("ok", "exit 0");
    run("./ok", 0);
    EXPECT_FALSE(saw("Exit code"));
    // The single Enter was used up by the step after the child, so nothing else waited and nothing
    // was left over.
    EXPECT_EQ(headless_keys_left(), 0);
}

TEST_F(RunProgram, FailuresAreNamed) {
    struct Case {
        std::string command;
        const char* message;
    };
    // The name fits the message up to 58 characters: "/" with 57 letters is still shown, with 58
    // it becomes "this program". A missing batch file is named itself, although its interpreter
    // exists.
    const Case cases[] = {
        {"no-such-program x", "Cannot find no-such-program"},
        {"/" + std::string(58, 'p'), "Cannot find this program."},
        {"/" + std::string(57, 'p'), "Cannot find /ppp"},
        {"missing.bat", "Cannot find missing.bat"},
    };
    for (const Case& c : cases) {
        seen.clear();
        look();
        // No child starts here, so there is no step after it and one Enter answers the message.
        // That is why run is not used.
        type_key(KEY_ENTER);
        run_program_command(c.command.c_str());
        EXPECT_TRUE(saw(c.message)) << c.command << ": " << (seen.empty() ? "" : seen[0]);
    }
}

// A program that is there but cannot be run is not reported as missing.
TEST_F(RunProgram, AScriptWithoutRunPermissionCannotBeRun) {
    write_home_file("notes.sh", "#!/bin/sh\ntouch ran\n");
    // Readable but not executable. Had a shell been given the script after all, the file "ran"
    // would exist.
    chmod((home + "notes.sh").c_str(), 0644);
    look();
    type_key(KEY_ENTER);
    run_program_command("./notes.sh x");
    EXPECT_TRUE(saw("Cannot run this program !")) << (seen.empty() ? "" : seen[0]);
    EXPECT_FALSE(std::filesystem::exists(home + "ran"));
}

TEST_F(RunProgram, TwentyTwoWordsRunNothing) {
    // "./ok" and 21 arguments make 22 words, one too many.
    std::string command = "./ok";
    for (int i = 0; i < 21; ++i) {
        command += " a";
    }
    script("ok", "touch ran");
    look();
    type_key(KEY_ENTER);
    run_program_command(command.c_str());
    EXPECT_TRUE(saw("To many arguments ( < 20 )."));
    EXPECT_FALSE(std::filesystem::exists(home + "ran"));
    // The line is refused before the settings are written, unlike a command that gets as far as a
    // child.
    EXPECT_FALSE(std::filesystem::exists(home + "QM_CNFG.CFG"));
}

TEST_F(RunProgram, BatchFilesGoThroughTheInterpreter) {
    write_home_file("go.bat", "echo \"$@\" > args.txt\nexit 6\n"); // not executable itself
    write_home_file("install.bat", "echo \"$@\" > args.txt\n");
    struct Case {
        const char* command;
        const char* args;
        int messages;
    };
    // "install" has no extension and still finds install.bat. The expected arguments leave out the
    // batch file's name, since "$@" holds only what follows it.
    const Case cases[] = {
        {"go.bat x y", "x y\n", 1},
        {"GO.Bat x", "x\n", 1},
        {"install a", "a\n", 0},
    };
    for (const Case& c : cases) {
        seen.clear();
        // True for a command that begins with "GO". The rename gives the file the same spelling as
        // the command, so this case tests the extension in mixed case and not the search for
        // another spelling.
        if (std::string(c.command).rfind("GO", 0) == 0) {
            std::filesystem::rename(home + "go.bat", home + "GO.Bat");
        }
        run(c.command, c.messages);
        EXPECT_EQ(read_home_file("args.txt"), c.args) << c.command;
        // messages is 1 for just the cases that run the file ending in exit 6, so it also tells
        // whether the code must be shown.
        EXPECT_EQ(saw("Exit code: 6"), c.messages == 1) << c.command;
    }
}

// DOS names carry no case: the current folder's batch file is found in any case, and a
// program of the same name on PATH does not run in its place.
TEST_F(RunProgram, ABatchFileInTheFolderIsFoundInAnyCaseBeforePath) {
    std::filesystem::create_directory(home + "bin");
    // Decoys for PATH: if one of them ran, args.txt would hold "path". Some match the command's
    // spelling exactly, which the folder's own files do not always do.
    for (const char* name : {"install", "go.bat", "GO.BAT", "tool"}) {
        write_home_file(std::string("bin/") + name, "#!/bin/sh\necho path > args.txt\n");
        chmod((home + "bin/" + name).c_str(), 0755);
    }
    std::string old_path = std::getenv("PATH");
    setenv("PATH", (home + "bin:" + old_path).c_str(), 1);
    // COMSPEC is taken away and SHELL set to /bin/sh, so the batch files have to run without
    // COMSPEC naming an interpreter. TearDown puts COMSPEC back.
    unsetenv("COMSPEC");
    const char* shell = std::getenv("SHELL");
    std::string old_shell = shell ? shell : "";
    setenv("SHELL", "/bin/sh", 1);
    write_home_file("INSTALL.BAT", "echo \"$@\" > args.txt\n");
    write_home_file("go.bat", "echo go \"$@\" > args.txt\n");
    // An executable without extension: the folder comes before PATH for plain programs as well.
    script("Tool", "echo folder \"$@\" > args.txt");
    struct Case {
        const char* command;
        const char* args;
    };
    // "GO.BAT x" has an exact match in bin, yet go.bat from the folder must run. "go y" and
    // "install z" also need the extension supplied.
    const Case cases[] = {
        {"install z", "z\n"}, {"GO.BAT x", "go x\n"},   {"Go.Bat", "go\n"},
        {"go y", "go y\n"},   {"TOOL a", "folder a\n"},
    };
    for (const Case& c : cases) {
        seen.clear();
        // Otherwise the result of the case before could pass for this one.
        std::filesystem::remove(home + "args.txt");
        run(c.command, 0);
        EXPECT_EQ(read_home_file("args.txt"), c.args) << c.command;
        EXPECT_FALSE(saw("Cannot find")) << c.command;
        EXPECT_FALSE(saw("Exit code")) << c.command;
    }
    // The answer depends on the folder: INSTALL.BAT and go.bat make the bare names batch files,
    // while Tool has no such extension.
    EXPECT_TRUE(is_batch_file("install"));
    EXPECT_TRUE(is_batch_file("GO"));
    EXPECT_FALSE(is_batch_file("tool"));
    // The checks above do not end the test when they fail, so PATH and SHELL are still put back.
    setenv("PATH", old_path.c_str(), 1);
    old_shell.empty() ? unsetenv("SHELL") : setenv("SHELL", old_shell.c_str(), 1);
}

// The command line holds Polish letters in the internal code page; the child's words and
// the program's name reach Linux in UTF-8, as its file names and locale have them.
TEST_F(RunProgram, PolishLettersReachTheChildInUtf8) {
    // In the call below the literal is broken before "d" because d is a hex digit and would be
    // read as part of the \x8E escape.
    script("łódź", "printf '%s|%s' \"$1\" \"$2\" > args.txt");
    // ./łódź zażółć Ćma, byte by byte in the internal code page.
    run("./\x8C\x8E"
        "d\x91 za\x90\x8E\x8C\x8A \x81ma",
        0);
    // Two words show that each argument is converted; that the script ran at all shows the same
    // for its name.
    EXPECT_EQ(read_home_file("args.txt"), "zażółć|Ćma");
    EXPECT_FALSE(saw("Cannot find"));
}

TEST_F(RunProgram, ADosStyleInterpreterGetsTheSwitchAndTheCommand) {
    script("dosicmd", "echo \"$@\" > args.txt");
    setenv("COMSPEC", (home + "dosicmd").c_str(), 1);
    // May be empty: it only has to exist for "install" to count as a batch file, as the
    // interpreter here just prints its arguments.
    write_home_file("install.bat", "");
    run("install  x", 0);
    // The name is passed on as typed, without .bat, and the two blanks have become one.
    EXPECT_EQ(read_home_file("args.txt"), "/c install x\n");
    EXPECT_FALSE(is_batch_file("tools.v2/run.bat.x")) << "the extension starts at the first dot";
    // No such file exists here, so the extension alone decides, in any case.
    EXPECT_TRUE(is_batch_file("run.BAT"));
}

// For a batch file the list starts with the interpreter: its length, not the batch file's,
// decides whether the name fits the message.
TEST_F(RunProgram, AMissingInterpreterIsMeasuredByItsOwnName) {
    write_home_file("install.bat", "");
    // 56 + 4 = 60 characters, over the 58 that fit if this name were the one measured.
    std::string long_batch = std::string(56, 'b') + ".bat";
    struct Case {
        std::string comspec;
        std::string command;
        std::string message;
    };
    // The first interpreter has 59 characters, so the short "install" is not named either. The
    // second has 12, so the 60-character batch name is shown in full; with "Cannot find " it takes
    // 72 columns and fits the row.
    const Case cases[] = {
        {"/" + std::string(58, 'c'), "install x", "Cannot find this program."},
        {"/no/such/cmd", long_batch, "Cannot find " + long_batch},
    };
    for (const Case& c : cases) {
        seen.clear();
        setenv("COMSPEC", c.comspec.c_str(), 1);
        look();
        // The interpreter never starts, so this Enter answers the message and not a step after a
        // child.
        type_key(KEY_ENTER);
        run_program_command(c.command.c_str());
        EXPECT_TRUE(saw(c.message)) << c.command << ": " << (seen.empty() ? "" : seen[0]);
    }
}

} // namespace
