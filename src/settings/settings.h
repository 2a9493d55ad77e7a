// The user's preferences for the whole run.
#pragma once

#include <cstdint>

struct Settings {
    int16_t mouse_active;
    int16_t show_about_at_start;
    int16_t screen_code_page;
    int16_t print_code_page;
    int16_t clock_active;
    int16_t mouse_h_resolution;
    int16_t mouse_v_resolution;
    int16_t default_drive;
    int16_t black_desktop;
    int16_t save_on_exit;
};

constexpr Settings DEFAULT_SETTINGS{1, 1, 0, 0, 1, 80, 40, 1, 0, 1};

// The settings in force; only the two functions below change them.
extern const Settings& settings;

void change_setting(int16_t Settings::*field, int16_t value);
void replace_settings(const Settings& replacement);
