#include "settings/settings_file.h"

#include "platform/base/little_endian.h"
#include "platform/disk/dos/dos_file.h"
#include "platform/disk/dos/dos_files.h"
#include "settings/drives.h"
#include "settings/settings.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr char SETTINGS_MAGIC[10] = "VRQ-cfg##";

// Word offsets of the settings in the file (16-bit little-endian words).
constexpr int WORD_MOUSE_ACTIVE = 5;
constexpr int WORD_SHOW_ABOUT = 6;
constexpr int WORD_SCREEN_CODE_PAGE = 7;
constexpr int WORD_PRINT_CODE_PAGE = 8;
constexpr int WORD_CLOCK_ACTIVE = 9;
constexpr int WORD_H_RESOLUTION = 10;
constexpr int WORD_V_RESOLUTION = 11;
constexpr int WORD_DRIVE = 12;
constexpr int WORD_BLACK_DESKTOP = 13;
constexpr int WORD_SAVE_ON_EXIT = 14;
constexpr int WORD_CHECKSUM = 15;

uint16_t load_word(const uint8_t* data, int word) {
    return load_16(data + static_cast<std::ptrdiff_t>(word) * 2);
}

void store_word(uint8_t* data, int word, int16_t value) {
    store_16(data + static_cast<std::ptrdiff_t>(word) * 2, static_cast<uint16_t>(value));
}

uint16_t checksum_of(const uint8_t* data) {
    uint16_t sum = 0;
    for (int word = 0; word < WORD_CHECKSUM; ++word) {
        sum = static_cast<uint16_t>(sum + load_word(data, word));
    }
    return sum;
}

int16_t word_value(const uint8_t* data, int word) {
    return static_cast<int16_t>(load_word(data, word));
}

// A yes/no word: any value but 0 means yes, as it always has.
bool flag_value(const uint8_t* data, int word) {
    return load_word(data, word) != 0;
}

void store_flag(uint8_t* data, int word, bool value) {
    store_word(data, word, value ? 1 : 0);
}

void take_settings(const uint8_t* data) {
    change_setting(&Settings::mouse_active, flag_value(data, WORD_MOUSE_ACTIVE));
    change_setting(&Settings::show_about_at_start, flag_value(data, WORD_SHOW_ABOUT));
    change_setting(&Settings::screen_code_page, word_value(data, WORD_SCREEN_CODE_PAGE));
    change_setting(&Settings::print_code_page, word_value(data, WORD_PRINT_CODE_PAGE));
    change_setting(&Settings::clock_active, flag_value(data, WORD_CLOCK_ACTIVE));
    change_setting(&Settings::mouse_h_resolution, word_value(data, WORD_H_RESOLUTION));
    change_setting(&Settings::mouse_v_resolution, word_value(data, WORD_V_RESOLUTION));
    set_current_drive(word_value(data, WORD_DRIVE));
    change_setting(&Settings::black_desktop, flag_value(data, WORD_BLACK_DESKTOP));
    change_setting(&Settings::save_on_exit, flag_value(data, WORD_SAVE_ON_EXIT));
}

} // namespace

SettingsRead read_settings_file(const char* path) {
    int handle = -1;
    // A link is never followed: start-up has refused one already.
    if (dos_open(path, OPEN_READ | OPEN_NO_FOLLOW, handle) != DOS_OK) {
        return SettingsRead::MISSING;
    }
    uint8_t data[SETTINGS_FILE_SIZE];
    uint32_t got = 0;
    int result = dos_read(handle, data, SETTINGS_FILE_SIZE, got);
    dos_close(handle);
    if (result != DOS_OK || got < SETTINGS_FILE_SIZE || !settings_checksum_ok(data)) {
        return SettingsRead::DESTROYED;
    }
    take_settings(data);
    return SettingsRead::LOADED;
}

bool settings_checksum_ok(const uint8_t data[SETTINGS_FILE_SIZE]) {
    return checksum_of(data) == load_word(data, WORD_CHECKSUM);
}

void encode_settings_file(uint8_t out[SETTINGS_FILE_SIZE]) {
    std::memset(out, 0, SETTINGS_FILE_SIZE);
    std::memcpy(out, SETTINGS_MAGIC, sizeof SETTINGS_MAGIC);
    store_flag(out, WORD_MOUSE_ACTIVE, settings.mouse_active);
    store_flag(out, WORD_SHOW_ABOUT, settings.show_about_at_start);
    store_word(out, WORD_SCREEN_CODE_PAGE, settings.screen_code_page);
    store_word(out, WORD_PRINT_CODE_PAGE, settings.print_code_page);
    store_flag(out, WORD_CLOCK_ACTIVE, settings.clock_active);
    store_word(out, WORD_H_RESOLUTION, settings.mouse_h_resolution);
    store_word(out, WORD_V_RESOLUTION, settings.mouse_v_resolution);
    store_word(out, WORD_DRIVE, settings.default_drive);
    store_flag(out, WORD_BLACK_DESKTOP, settings.black_desktop);
    store_flag(out, WORD_SAVE_ON_EXIT, settings.save_on_exit);
    store_word(out, WORD_CHECKSUM, static_cast<int16_t>(checksum_of(out)));
}

void check_loaded_settings() {
    if (!is_removable_drive(current_drive)) {
        set_current_drive(1);
    }
    change_setting(&Settings::mouse_active, settings.mouse_active && equipment.mouse_present);
    change_setting(&Settings::default_drive, current_drive);
}

void write_settings_file(const char* path) {
    uint8_t data[SETTINGS_FILE_SIZE];
    encode_settings_file(data);
    dos_file_replace_whole(path, data, SETTINGS_FILE_SIZE);
}
