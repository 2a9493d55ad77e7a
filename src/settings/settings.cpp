#include "settings/settings.h"

#include "settings/settings_state.h"

namespace {

SettingsState state;

} // namespace

const Settings& settings = state.values;
const Equipment& equipment = state.equipment;
const int16_t& current_drive = state.current_drive;

SettingsState& settings_state() {
    return state;
}

void SettingsState::reset() {
    *this = SettingsState{};
}

void change_setting(int16_t Settings::*field, int16_t value) {
    state.values.*field = value;
}

void change_setting(bool Settings::*field, bool value) {
    state.values.*field = value;
}

void replace_settings(const Settings& replacement) {
    state.values = replacement;
}
