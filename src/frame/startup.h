// Start-up checks, taking over the display and giving it back.
#pragma once

#include <cstdint>
#include <cstdio>

// Version, memory, save areas, paths and the three database files. Writes what fails on
// `report` (standard output for the menu program, standard error for the command-line
// verbs, whose standard output is their data); returns the exit code to end with (3, 2, 1),
// or 0 to go on.
int check_environment(std::FILE* report = stdout);
void detect_removable_drives();
int16_t detect_mouse();
int16_t init_video();
void restore_video();
// The whole run after the checks; returns the exit code.
int run_program();
