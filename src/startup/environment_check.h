// The checks every start makes before it touches the catalogue, the menu program's and the
// command-line verbs' alike.
#pragma once

#include <cstdio>

// Version, memory, save areas, paths, the three database files and the settings file, then
// a change of the catalogue left unfinished by the last run is completed or taken back.
// Writes what fails on `report` (standard output for the menu program, standard error for
// the command-line verbs, whose standard output is their data); returns the exit code to
// end with (3, 2, 1), or 0.
int check_environment(std::FILE* report = stdout);
