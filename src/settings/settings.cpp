#include "settings/settings.h"

namespace {

Settings settings_in_force = DEFAULT_SETTINGS;

} // namespace

const Settings& settings = settings_in_force;

void change_setting(int16_t Settings::*field, int16_t value) {
    settings_in_force.*field = value;
}

void change_setting(bool Settings::*field, bool value) {
    settings_in_force.*field = value;
}

void replace_settings(const Settings& replacement) {
    settings_in_force = replacement;
}
