// Start-up checks, taking over the display and giving it back.
#pragma once

#include <cstdint>
#include <cstdio>

// Version, memory, save areas, paths, the three database files and the settings file, then
// a change of the catalogue left unfinished by the last run is completed or taken back.
// Writes what fails on `report` (standard output for the menu program, standard error for
// the command-line verbs, whose standard output is their data); returns the exit code to
// end with (3, 2, 1), or 0.
int check_environment(std::FILE* report = stdout);
// The settings file read at start-up; a damaged one is told and waits for Esc, then the
// defaults go through the same checks as read values.
void load_settings();
void detect_removable_drives();
int16_t detect_mouse();
int16_t init_video();
void restore_video();
// The whole run after the checks; returns the exit code.
int run_program();
