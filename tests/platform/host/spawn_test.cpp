/*
 * Runs real programs through the spawn functions and checks the exit codes, the DOS-style error
 * numbers, the environment passed on, the path search and the choice of command interpreter. The
 * first three tests go through one helper, which builds the argument list and waits for the child.
 * The last two change process-wide state, namely PATH, the current folder, COMSPEC and SHELL, and
 * must put it back for the tests that run after them.
 */
#include "platform/host/spawn.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// The first word serves both as the program and as its argument zero. The list has to end with a
// null pointer, as for the exec functions.
int run(bool search, std::initializer_list<const char*> words) {
    std::vector<const char*> args(words);
    args.push_back(nullptr);
    return search ? spawn_program(SPAWN_WAIT, args[0], args.data())
                  : spawn_program_at(SPAWN_WAIT, args[0], args.data());
}

TEST(Spawn, ExitCodesAndSignalsComeBack) {
    EXPECT_EQ(run(true, {"sh", "-c", "exit 0"}), 0);
    EXPECT_EQ(run(true, {"sh", "-c", "exit 3"}), 3);
    EXPECT_EQ(run(false, {"/bin/sh", "-c", "exit 255"}), 255);
    // A signal comes back as 128 plus its number, so SIGKILL, 9, gives 137.
    EXPECT_EQ(run(true, {"sh", "-c", "kill -KILL $$"}), 128 + 9) << "ended by a signal";
}

TEST(Spawn, FailuresGiveMinusOneAndTheDosErrorNumber) {
    struct Case {
        bool search;
        const char* program;
        int error;
    };
    // mkdtemp writes the folder's real name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/tamsolin-spawn-XXXXXX";
    std::filesystem::path dir = mkdtemp(pattern);
    std::string script = (dir / "script").string(); // there, but not executable
    std::ofstream(script) << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(script, std::filesystem::perms(0644));
    // A path that leads through a plain file, as /etc/passwd/sh does, counts as not found. A file
    // or folder that exists but cannot be executed gives the other error, with or without the
    // search.
    const Case cases[] = {
        {true, "no-such-program-here", SPAWN_ERR_NOT_FOUND},
        {false, "sh", SPAWN_ERR_NOT_FOUND}, // no PATH search
        {false, "/etc/passwd/sh", SPAWN_ERR_NOT_FOUND},
        {true, "", SPAWN_ERR_NOT_FOUND},
        {false, "/dev/null", SPAWN_ERR_CANNOT_RUN}, // there, but no program
        {false, script.c_str(), SPAWN_ERR_CANNOT_RUN},
        {true, script.c_str(), SPAWN_ERR_CANNOT_RUN},
        {false, dir.c_str(), SPAWN_ERR_CANNOT_RUN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.search, {c.program}), -1) << c.program;
        EXPECT_EQ(spawn_error(), c.error) << c.program;
    }
    // Linux refuses a single argument of 4 MiB, so the program never starts although it exists.
    std::string huge(4 * 1024 * 1024, 'x');
    EXPECT_EQ(run(true, {"true", huge.c_str()}), -1);
    EXPECT_EQ(spawn_error(), SPAWN_ERR_ARGUMENTS_TOO_LONG);
    std::filesystem::remove_all(dir);
}

TEST(Spawn, TheChildGetsTheProgramsEnvironment) {
    set_environment_variable("TAMSOLIN_SPAWN_PROBE", "seven");
    EXPECT_EQ(run(true, {"sh", "-c", "test \"$TAMSOLIN_SPAWN_PROBE\" = seven"}), 0);
    unsetenv("TAMSOLIN_SPAWN_PROBE");
}

TEST(Spawn, SearchGoesThroughTheCurrentFolderThenPath) {
    char pattern[] = "/tmp/tamsolin-spawn-XXXXXX";
    std::filesystem::path dir = mkdtemp(pattern);
    std::filesystem::create_directory(dir / "bin");
    // These files get no execute permission, so the search has to accept a file that the host
    // could not run itself.
    std::ofstream(dir / "bin" / "go.bat") << "exit 4\n";
    std::ofstream(dir / "here.bat") << "exit 5\n";
    // The value is copied, since the pointer from getenv may not survive the setenv below.
    std::string old_path = std::getenv("PATH");
    std::filesystem::path old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    // The empty entry between the two colons stands for the current folder, which is why here.bat
    // is found as ./here.bat.
    setenv("PATH", ("/nowhere::" + (dir / "bin").string()).c_str(), 1);
    EXPECT_EQ(search_on_path("here.bat"), "./here.bat");
    EXPECT_EQ(search_on_path("go.bat"), (dir / "bin" / "go.bat").string());
    // A name with a slash is not searched for and comes back as given.
    EXPECT_EQ(search_on_path("bin/go.bat"), "bin/go.bat");
    EXPECT_EQ(search_on_path("gone.bat"), "");
    EXPECT_EQ(search_on_path("bin"), "") << "a folder is no program";
    setenv("PATH", old_path.c_str(), 1);
    std::filesystem::current_path(old_cwd);
    std::filesystem::remove_all(dir);
}

TEST(Spawn, TheInterpreterComesFromComspecThenShell) {
    // An empty string stands for a variable that was not set, and the restoring lines at the end
    // then unset it again.
    std::string comspec = std::getenv("COMSPEC") ? std::getenv("COMSPEC") : "";
    std::string shell = std::getenv("SHELL") ? std::getenv("SHELL") : "";
    setenv("COMSPEC", "/opt/dos/COMMAND.COM", 1);
    EXPECT_EQ(command_interpreter(), "/opt/dos/COMMAND.COM");
    EXPECT_FALSE(interpreter_is_posix_shell(command_interpreter()));
    unsetenv("COMSPEC");
    setenv("SHELL", "/bin/bash", 1);
    EXPECT_EQ(command_interpreter(), "/bin/bash");
    EXPECT_TRUE(interpreter_is_posix_shell(command_interpreter()));
    unsetenv("SHELL");
    EXPECT_EQ(command_interpreter(), "/bin/sh");
    comspec.empty() ? unsetenv("COMSPEC") : setenv("COMSPEC", comspec.c_str(), 1);
    shell.empty() ? unsetenv("SHELL") : setenv("SHELL", shell.c_str(), 1);
}

} // namespace
