// Start-up checks, taking over the display and giving it back.
#pragma once

#include <cstdint>
#include <string>

// Version, memory, save areas, paths and the three database files. Writes what fails
// on standard output; returns the exit code to end with (3, 2, 1), or 0 to go on.
int check_environment();
// program_dir and the four database paths in `dir` (ending with '/'), which also holds the
// drive map.
void set_program_paths(const std::string& dir);
void detect_removable_drives();
int16_t detect_mouse();
int16_t init_video();
void restore_video();
// The whole run after the checks; returns the exit code.
int run_program();
