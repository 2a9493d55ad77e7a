// Running the command line of a program menu entry as a child program on the DOS screen.
#pragma once

#include <cstdint>

// The program and at most 20 arguments.
constexpr int16_t MAX_COMMAND_ELEMENTS = 21;

// Cuts `line` (trimmed) in place at blanks, runs of blanks counting as one; there is no
// quoting. Fills `elements` (room for MAX_COMMAND_ELEMENTS and a null end) and returns
// their number, or -1 when more words follow the last one that fits.
int16_t split_command_line(char* line, const char** elements);

// True for a batch file: a name without a dot whose .bat file lies in the current folder
// (in any case) or along PATH, unless the current folder holds the name itself; or a name
// whose text from the first dot on reads .BAT in any case.
bool is_batch_file(const char* program);

// Runs the command line and reports how it went.
void run_program_command(const char* command);
