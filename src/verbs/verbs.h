// The command-line verbs of the program: register, disks and files, run on the same
// catalogue as the menu program, without a terminal.
#pragma once

// True when the word names a verb.
bool is_verb(const char* word);
// Parses the verb's command line (argv[1] is the verb) and runs it; returns the exit code.
int run_verb(int argc, const char* const* argv);
