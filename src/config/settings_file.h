// The 32-byte settings file QM_CNFG.CFG with its checksum.
#pragma once

#include <cstdint>

constexpr int SETTINGS_FILE_SIZE = 32;

// Reads the settings at start-up (defaults when the file is missing or damaged), then
// checks the drive, the mouse and the key source.
void load_settings();
// Writes the file; a disk error is reported and the caller goes on.
void save_settings();

// The file image of the current settings, and its checksum test.
void encode_settings_file(uint8_t out[SETTINGS_FILE_SIZE]);
bool settings_checksum_ok(const uint8_t data[SETTINGS_FILE_SIZE]);
