// How an interactive POSIX shell is started so that a prompt of ours holds, though the
// user's start files set one of theirs: a start file of ours runs the user's file first and
// then sets PS1. bash is given it with --rcfile, in place of ~/.bashrc, which it reads;
// the sh family (sh, dash, ksh, ...) through ENV, after the user's ENV file. Any other
// shell starts as it is.
#pragma once

#include <string>
#include <vector>

struct ShellStart {
    std::vector<std::string> words; // the argument list, the interpreter first
    std::string start_file;         // ours, or empty
    bool env_replaced = false;      // ENV points at our file while the shell runs
    bool had_env = false;
    std::string old_env;
};

// Makes the start file (in $TMPDIR, else /tmp; the shell removes it as it reads it) and
// the argument list. Without a start file of ours the shell simply starts.
ShellStart begin_shell_start(const std::string& interpreter, const std::string& prompt);
// After the shell: removes the start file if it is still there and gives ENV back.
void end_shell_start(ShellStart& start);
