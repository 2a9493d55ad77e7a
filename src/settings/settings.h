// The user's preferences for the whole run.
#pragma once

#include <cstdint>

struct Settings {
    bool mouse_active;
    bool show_about_at_start;
    int16_t screen_code_page;
    int16_t print_code_page;
    bool clock_active;
    int16_t mouse_h_resolution;
    int16_t mouse_v_resolution;
    int16_t default_drive;
    bool black_desktop;
    bool save_on_exit;

    bool operator==(const Settings&) const = default;
};

constexpr Settings DEFAULT_SETTINGS{true, true, 0, 0, true, 80, 40, 1, false, true};

// The settings in force; only the two functions below change them.
extern const Settings& settings;

void change_setting(int16_t Settings::*field, int16_t value);
void change_setting(bool Settings::*field, bool value);
void replace_settings(const Settings& replacement);
