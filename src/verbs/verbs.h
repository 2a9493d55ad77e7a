// The command-line verbs of the program, run on the same catalogue as the menu program,
// without a terminal. One table names them: it makes the verbs, their parsing and both
// helps, so a verb added to it is known everywhere at once.
#pragma once

#include <functional>
#include <span>

namespace CLI {
class App;
}

// What a verb does once its command line is parsed; returns the exit code.
using VerbRun = std::function<int()>;

struct Verb {
    const char* name;
    const char* summary;               // one line of the program's --help: what it does
    const char* description;           // the first lines of its own --help
    const char* example;               // the arguments of one use, shown in both helps
    VerbRun (*define)(CLI::App& verb); // adds the options; the run reads them once parsed
};

// Every verb, in the order the helps give them.
std::span<const Verb> verbs();

// True when the word names a verb.
bool is_verb(const char* word);
// Parses the verb's command line (argv[1] is the verb) and runs it; returns the exit code.
int run_verb(int argc, const char* const* argv);
