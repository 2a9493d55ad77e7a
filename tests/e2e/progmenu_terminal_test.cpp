// Programs, the DOS shell and the DOS screen in the real terminal: the child on the normal
// screen, and the program's own screen back afterwards.
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// These tests drive the program in a real tmux terminal and check what happens when it hands that
// terminal to a child and takes it back. Each test writes its data files and scripts into a
// scratch home, starts a session there, then alternates key presses with waits for text that shows
// the previous key has taken effect. Screens, colours and terminal modes are captured before a
// child runs and compared afterwards. The DOS Shell tests chain three fixture helpers in a fixed
// order: open the shell, run commands in it, leave it.
const char* const MENU_SHOWN = "Show the list of all registered diskettes";
const char* const PRESS_ENTER = "*** Press Enter...";

// The record starts as 116 zero bytes, and each replace overwrites as many bytes as it inserts, so
// the length holds. "Exit three" fills bytes 2 to 11 and zeros remain up to the command at 35. A
// description longer than 33 bytes would be overwritten by the command, and a command longer than
// 81 would lengthen the record and shift any record appended after it.
std::string program_record(const std::string& description, const std::string& command) {
    std::string record(116, '\0');
    record.replace(2, description.size(), description);
    record.replace(35, command.size(), command);
    return record;
}

void write_script(const std::string& path, const std::string& body) {
    write_file(path, "#!/bin/sh\n" + body + "\n");
    // The menu entry names the script by its path, so the file needs its execute bits as well as
    // the #! line.
    chmod(path.c_str(), 0755);
}

// The clock's text, row 0 from column 71.
std::string clock_text(const TmuxSession& tmux) {
    // Searching from 60 skips any colon further left. A first colon at 73 gives the eight
    // characters from 71 on, and a row without a colon gives an empty string.
    std::string row = tmux.line(0);
    size_t colon = row.find(':', 60);
    return colon == std::string::npos || colon < 2 ? "" : row.substr(colon - 2, 8);
}

// GoogleTest builds a new fixture object for every test, so no test sees another's data files. The
// helpers return void because the ASSERT macros need that, which is why open_dos_shell gives the
// screen back through a reference.
struct ProgramsInTerminal : ::testing::Test {
    // File names are appended straight to home.path, so it has to end in a slash.
    ScratchHome home;

    // DOS Shell from the main menu, up to its two-line prompt: the reminder, then the
    // folder and ">". `shell` receives the screen.
    static void open_dos_shell(const TmuxSession& tmux, std::string& shell) {
        ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
        tmux.keys("M-s");
        ASSERT_TRUE(tmux.wait_for("Execute program from the program menu")) << tmux.screen();
        tmux.keys("d");
        ASSERT_TRUE(tmux.wait_for("Write 'exit' to return to Tamsolin\n")) << tmux.screen();
        shell = tmux.screen();
        // 35 is the length of the reminder with its newline, so next is the first character of the
        // prompt line. Change the number together with the text.
        size_t next = shell.find("Write 'exit' to return to Tamsolin\n") + 35;
        std::string prompt = shell.substr(next, shell.find('\n', next) - next);
        EXPECT_EQ(prompt.front(), '/') << "the folder on the next line: " << shell;
        EXPECT_EQ(prompt.back(), '>') << shell;
    }
    // Types a command at the shell's prompt and waits for the line it writes.
    static void shell_command(const TmuxSession& tmux, const std::string& command,
                              const std::string& output) {
        tmux.type(command);
        // Enter is sent only once the whole command stands behind the prompt's ">".
        ASSERT_TRUE(tmux.wait_for(">" + command)) << tmux.screen();
        tmux.keys("Enter");
        // The newline in front ties the match to the start of a row. The typed "echo IN-THE-SHELL"
        // contains the output text too, but behind the prompt, so it cannot end the wait early.
        ASSERT_TRUE(tmux.wait_for("\n" + output)) << tmux.screen();
    }
    static void exit_shell(const TmuxSession& tmux) {
        tmux.type("exit");
        ASSERT_TRUE(tmux.wait_for(">exit")) << tmux.screen();
        tmux.keys("Enter");
        ASSERT_TRUE(tmux.wait_for("Temporarily exit to DOS")) << tmux.screen();
    }

    void quit(const TmuxSession& tmux) const {
        tmux.keys("F10");
        ASSERT_TRUE(tmux.wait_for("Are you sure ?")) << tmux.screen();
        tmux.keys("y");
        EXPECT_EQ(tmux.wait_exit(), 0);
    }
};

TEST_F(ProgramsInTerminal, ExecuteRunsTheChildOnTheNormalScreenAndPutsOurScreenBackExactly) {
    write_script(home.path + "three", "echo CHILD-RAN-WITH \"$1\"; exit 3");
    write_file(home.path + "QM_PROGS.DAT", program_record("Exit three", home.path + "three  now"));
    // The whole screen is compared with an earlier capture below, and a ticking clock would make
    // the two differ.
    write_file(home.path + "QM_CNFG.CFG", settings_without_clock());
    TmuxSession tmux(home.path, "TAMSOLIN_MOUSE=0");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    std::string before = tmux.screen_with_colours();

    tmux.keys("F3");
    ASSERT_TRUE(tmux.wait_for("<Enter>-Execute")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("Exit three"), std::string::npos) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for(PRESS_ENTER)) << tmux.screen();
    std::string dos = tmux.screen();
    EXPECT_NE(dos.find("BEFORE-MARKER"), std::string::npos) << dos;
    // The echo keeps both spaces of the command, while the child still receives "now" as its first
    // argument.
    EXPECT_NE(dos.find(home.path + "three  now\n"), std::string::npos) << "the echo: " << dos;
    EXPECT_NE(dos.find("CHILD-RAN-WITH now"), std::string::npos) << dos;
    EXPECT_EQ(dos.find("Options"), std::string::npos) << dos;

    // If x alone ended the pause, the Enter behind it could close the exit code box before the
    // next wait sees it.
    tmux.keys("x Enter"); // x is read and dropped: only Enter goes on
    ASSERT_TRUE(tmux.wait_for("Exit code: 3")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    // The menu text can appear before the remaining cells are drawn, so the comparison is repeated
    // instead of made once.
    EXPECT_TRUE(poll_until([&] { return tmux.screen_with_colours() == before; }, 2000))
        << "cells and colours as before";

    tmux.keys("M-s");
    ASSERT_TRUE(tmux.wait_for("Execute program from the program menu")) << tmux.screen();
    tmux.keys("s");
    ASSERT_TRUE(tmux.wait_for("BEFORE-MARKER")) << tmux.screen();
    std::string shown = tmux.screen();
    // The prompt left over from the child's run is still there, so this is the same normal screen
    // and not a fresh one.
    EXPECT_NE(shown.find(PRESS_ENTER), std::string::npos) << "the child's screen: " << shown;
    EXPECT_EQ(shown.find("Options"), std::string::npos) << shown;
    tmux.keys("Escape Enter"); // Esc is read and dropped: only Enter goes back
    ASSERT_TRUE(tmux.wait_for("Show DOS screen ,to return press Enter")) << tmux.screen();
    quit(tmux);
}

// A child that leaves its modes switched on (a full-screen program killed, say) leaves
// neither the DOS screen nor ours in them.
TEST_F(ProgramsInTerminal, ModesAChildLeftOnAreSwitchedOffAndOursSetAgain) {
    // The sequences switch on the alternate screen, mouse tracking with SGR reports, application
    // cursor keys and the application keypad, and hide the cursor. SIGKILL then ends the script
    // with no chance to undo them.
    write_script(home.path + "modes",
                 "printf '\\033[?1049h\\033[?1003h\\033[?1006h\\033[?1h\\033=\\033[?25l"
                 "FULL-SCREEN'; kill -KILL $$");
    write_file(home.path + "QM_PROGS.DAT", program_record("Modes", home.path + "modes"));
    write_file(home.path + "QM_CNFG.CFG", settings_without_clock());
    TmuxSession tmux(home.path, "TAMSOLIN_MOUSE=0");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    std::string before = tmux.screen_with_colours();
    std::string our_modes = tmux.pane_modes();
    EXPECT_EQ(our_modes, "alternate=1 mouse=0 cursor_keys=0 keypad=0 cursor=0");

    tmux.keys("F3");
    ASSERT_TRUE(tmux.wait_for("<Enter>-Execute")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for(PRESS_ENTER)) << tmux.screen();
    // Compared with our own modes only two values differ: the normal screen is showing and the
    // cursor is visible.
    EXPECT_EQ(tmux.pane_modes(), "alternate=0 mouse=0 cursor_keys=0 keypad=0 cursor=1")
        << tmux.screen();
    EXPECT_EQ(tmux.screen().find("FULL-SCREEN"), std::string::npos)
        << "the child's own screen is left\n"
        << tmux.screen();
    tmux.keys("Enter");
    // 137 is 128 plus 9, the number of SIGKILL.
    ASSERT_TRUE(tmux.wait_for("Exit code: 137")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    EXPECT_TRUE(poll_until([&] { return tmux.screen_with_colours() == before; }, 2000))
        << tmux.screen();
    EXPECT_EQ(tmux.pane_modes(), our_modes);
    quit(tmux);
}

TEST_F(ProgramsInTerminal, AMissingProgramIsNamedAndAKilledChildGivesTheTerminalBack) {
    // Records follow each other with no separator, so the two make a file of 232 bytes with
    // Sleeper second.
    write_file(home.path + "QM_PROGS.DAT", program_record("Missing", "no-such-program-x") +
                                               program_record("Sleeper", "sleep 30"));
    TmuxSession tmux(home.path, "TAMSOLIN_MOUSE=0");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    tmux.keys("M-s");
    ASSERT_TRUE(tmux.wait_for("Execute program from the program menu")) << tmux.screen();
    tmux.keys("e");
    ASSERT_TRUE(tmux.wait_for("<Enter>-Execute")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("Cannot find no-such-program-x")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("Execute program from the program menu")) << tmux.screen();

    // The menu is still open after the error, so the letter alone starts the command again.
    tmux.keys("e");
    ASSERT_TRUE(tmux.wait_for("<Enter>-Execute")) << tmux.screen();
    std::string first_chosen = tmux.screen_with_colours();
    tmux.keys("Down");
    ASSERT_TRUE(tmux.wait_changed(first_chosen)) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("sleep 30")) << tmux.screen();
    // The search goes down from the pane's process to its tamsolin child and then to that one's
    // sleep child, so an unrelated sleep on the machine is not matched.
    std::string sleeper = run_tool("pgrep -x -P $(pgrep -x -P $(tmux -L " + tmux.socket +
                                   " list-panes -t main -F '#{pane_pid}') tamsolin) sleep");
    // Without a process number the kill below would have no target and the test would only stop at
    // a later wait.
    ASSERT_FALSE(sleeper.empty());
    run_tool("kill -KILL " + sleeper);
    ASSERT_TRUE(tmux.wait_for(PRESS_ENTER)) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("Exit code: 137")) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("Execute program from the program menu")) << tmux.screen();
    quit(tmux);
}

TEST_F(ProgramsInTerminal, TheDosShellShowsItsPromptAndExitBringsTheCatalogueBack) {
    TmuxSession tmux(home.path, "TAMSOLIN_MOUSE=0 COMSPEC=/bin/sh");
    std::string shell;
    // A failed ASSERT inside a helper leaves only the helper. The wrapper ends the test as well,
    // so no keys go to a screen that never appeared.
    ASSERT_NO_FATAL_FAILURE(open_dos_shell(tmux, shell));
    EXPECT_NE(shell.find("Type 'exit' to return to Tamsolin."), std::string::npos) << shell;
    ASSERT_NO_FATAL_FAILURE(shell_command(tmux, "echo IN-THE-SHELL", "IN-THE-SHELL"));
    ASSERT_NO_FATAL_FAILURE(exit_shell(tmux));
    // No settings file is written in this test, so the clock is showing, and a changed text proves
    // that it is being redrawn after the shell.
    std::string first = clock_text(tmux);
    EXPECT_TRUE(poll_until([&] { return clock_text(tmux) != first; }, 3000))
        << "the clock runs again: " << tmux.line(0);
    quit(tmux);
}

// The user's start files set a prompt of their own (bash: the stock /etc/bash.bashrc and
// ~/.bashrc; dash: the file named by ENV); the DOS Shell's two-line prompt holds all the
// same, and what those files define (an alias) is there.
TEST_F(ProgramsInTerminal, TheDosShellKeepsItsPromptOverTheUsersStartFiles) {
    struct Case {
        const char* interpreter;
        const char* start_file;  // in the user's home
        const char* stock;       // what the start file begins with
        const char* environment; // beside SHELL and HOME
    };
    const Case cases[] = {
        {"/bin/bash", ".bashrc", "/etc/skel/.bashrc", "COMSPEC="},
        {"/bin/dash", ".shrc", "/dev/null", "COMSPEC=/bin/dash ENV=$HOME/.shrc"},
    };
    write_file(home.path + "QM_CNFG.CFG", settings_without_clock());
    for (const Case& c : cases) {
        std::string user_home = home.path + "user/";
        std::string scratch = home.path + "tmp/";
        // Both folders are made anew for each case. The prompt and the alias are appended after
        // the stock text, so they are read last and override a prompt set there; copying /dev/null
        // just gives an empty start file.
        run_tool("rm -rf " + shell_quote(user_home) + " " + shell_quote(scratch) + " && mkdir -p " +
                 shell_quote(user_home) + " " + shell_quote(scratch) + " && cp " + c.stock + " " +
                 shell_quote(user_home + c.start_file) +
                 " && echo \"PS1='user\\$ '; alias greet='echo HELLO-FROM-ALIAS'\" >> " +
                 shell_quote(user_home + c.start_file));
        std::string environment = std::string(c.environment);
        size_t home_at = environment.find("$HOME/");
        if (home_at != std::string::npos) {
            // Six characters, "$HOME/", give way to user_home, which has its own trailing slash,
            // so ENV names the .shrc inside the scratch home.
            environment.replace(home_at, 6, user_home);
        }
        // TMPDIR points to an otherwise empty folder, so that anything left behind there can be
        // seen at the end.
        TmuxSession tmux(home.path, "TAMSOLIN_MOUSE=0 SHELL=" + std::string(c.interpreter) +
                                        " HOME=" + user_home + " TMPDIR=" + scratch + " " +
                                        environment);
        std::string shell;
        ASSERT_NO_FATAL_FAILURE(open_dos_shell(tmux, shell)) << c.interpreter;
        EXPECT_EQ(shell.find("user$"), std::string::npos) << "not the user's prompt: " << shell;
        EXPECT_EQ(shell.find("@"), std::string::npos) << "no user@host prompt: " << shell;
        // The alias exists only in the start file, so its output proves that the file was read
        // although its prompt is not shown.
        ASSERT_NO_FATAL_FAILURE(shell_command(tmux, "greet", "HELLO-FROM-ALIAS")) << c.interpreter;
        ASSERT_NO_FATAL_FAILURE(exit_shell(tmux)) << c.interpreter;
        quit(tmux);
        // ls -A lists dot files too, so empty output means that nothing at all is left.
        EXPECT_EQ(run_tool("ls -A " + shell_quote(scratch)), "") << "the start file is gone";
    }
}

} // namespace
