// The settings' state for the whole run, in one owner: the user's preferences, the machine's
// removable drives and mouse, and the drive in use. The settings functions reach it here;
// everyone else reads through `settings`, `equipment` and `current_drive`.
#pragma once

#include "settings/drives.h"
#include "settings/settings.h"

struct SettingsState {
    Settings values = DEFAULT_SETTINGS;
    Equipment equipment{};
    int16_t current_drive = 1;

    // The state a program starts with: the default settings, no drive or mouse found, A:.
    void reset();
};

SettingsState& settings_state();
