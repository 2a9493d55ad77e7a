// The command line of a terminal program: --help and --version answer at once, without a
// terminal; a verb (register, disks, files, duplicates) runs without one; anything else but no
// argument at all is a usage error.
#pragma once

constexpr int EXIT_USAGE = 64; // the usual code for a wrong command line

// Answers the options or runs the verb, and returns the exit code to end with, or -1 to
// start the program.
int answer_command_line(int argc, const char* const* argv);
