// The work files of Optimize and Sort, named in a list in the program folder before each is
// made: a run that is killed leaves its work files named there, and the next run deletes
// those, and only those. The list goes when the last work file of the run is gone.
#pragma once

#include <string>

constexpr const char* WORK_LIST_NAME = "QM_WORK.LST";

// Creates an empty work file with a unique name in `dir`; `path_out` receives its full name.
// Reports a disk error when it cannot be made or named in the list.
void create_work_file(const char* dir, std::string& path_out);
// The work file was deleted or put in a database file's place.
void work_file_gone(const std::string& path);
// Deletes the work files the list in `dir` names (left by a run that did not end) and the
// list; nothing while a work file of this run exists there.
void delete_left_work_files(const char* dir);
// The same at the start of a program that opens the catalogue to change it, only when no
// other program has the catalogue open: an Optimize running elsewhere keeps its work files.
void sweep_left_work_files(const char* dir);
