// QM_PROGS.DAT, the user's program menu: 116-byte records without a header, each with a
// deleted flag, a description and a command line. Every operation opens and closes the
// file itself, shows WAIT meanwhile, and reports a failure through the disk-error path.
#pragma once

#include "catalog/records.h"
#include "tui/disk_operation.h"

#include <cstdint>

constexpr int PROGRAM_DESCRIPTION_SIZE = 33;
constexpr int PROGRAM_COMMAND_SIZE = 81;
constexpr int16_t PROGRAM_DESCRIPTION_MAX = 32;
constexpr int16_t PROGRAM_COMMAND_MAX = 64;
constexpr int16_t PROGRAM_MENU_CAPACITY = 19;

// A live record as the menu holds it; record_index counts deleted records too.
struct ProgramItem {
    char description[PROGRAM_DESCRIPTION_SIZE];
    char command[PROGRAM_COMMAND_SIZE];
    int16_t record_index;
};

// The live records from the start of the file, at most `capacity`; 0 after a failure.
int16_t load_program_list(ProgramItem* list, int16_t capacity);
// Stores a new entry in the first deleted slot, or at the end of the file.
void append_program(const char* description, const char* command);
// The record at the shown item's record_index rewritten with the changed item's texts, or
// marked deleted, once it is found to hold the shown item still: catalogue_changed, with
// nothing written, when another program changed or deleted it meanwhile.
ShownChange update_program(const ProgramItem& shown, const ProgramItem& changed);
ShownChange delete_program(const ProgramItem& shown);
// Whether two items describe the same entry: the same texts.
bool same_program(const ProgramItem& a, const ProgramItem& b);
