// Start-up checks, taking over the display and giving it back.
#pragma once

#include <cstdint>
#include <cstdio>

// The settings file read at start-up; a damaged one is told and waits for Esc, then the
// defaults go through the same checks as read values.
void load_settings();
void detect_removable_drives();
int16_t detect_mouse();
// The whole run after the checks; returns the exit code.
int run_program();
