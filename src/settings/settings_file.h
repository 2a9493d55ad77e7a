// The 32-byte settings file QM_CNFG.CFG with its checksum, read into the settings in force
// and written from them. Nothing here draws: a failed write is a disk error
// (report_disk_error), which the caller's disk operation ends.
#pragma once

#include <cstdint>

constexpr int SETTINGS_FILE_SIZE = 32;

enum class SettingsRead {
    LOADED,
    MISSING,   // no file (or none that may be read): the defaults, without a word
    DESTROYED, // short or with a wrong checksum: the defaults, and the user is told
};

// Reads the file at `path` into the settings at start-up; they keep their defaults unless
// LOADED.
SettingsRead read_settings_file(const char* path);
// Then the drive and the mouse are checked, whatever the reading gave.
void check_loaded_settings();
// Writes the current settings to `path` whole in one step: a full disk or a kill leaves the
// old file.
void write_settings_file(const char* path);

// The file image of the current settings, and its checksum test.
void encode_settings_file(uint8_t out[SETTINGS_FILE_SIZE]);
bool settings_checksum_ok(const uint8_t data[SETTINGS_FILE_SIZE]);
