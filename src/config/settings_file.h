// The 32-byte settings file QM_CNFG.CFG with its checksum.
#pragma once

#include <cstdint>

constexpr int SETTINGS_FILE_SIZE = 32;

enum class SettingsRead {
    loaded,
    missing,   // no file (or none that may be read): the defaults, without a word
    destroyed, // short or with a wrong checksum: the defaults, and the user is told
};

// Reads the file into the settings at start-up; they keep their defaults unless `loaded`.
SettingsRead read_settings_file();
// Then the drive, the mouse and the key source are checked, whatever the reading gave.
void check_loaded_settings();
// Writes the file whole in one step: a full disk or a kill leaves the old file. A disk
// error is reported and the caller goes on.
void save_settings();

// The file image of the current settings, and its checksum test.
void encode_settings_file(uint8_t out[SETTINGS_FILE_SIZE]);
bool settings_checksum_ok(const uint8_t data[SETTINGS_FILE_SIZE]);
