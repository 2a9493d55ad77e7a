// Any bytes as QM_CNFG.CFG, read as the start does: the file is taken only when it holds 32
// bytes whose checksum matches, and then every setting is the word stored for it.
#include "catalog/data_paths.h"
#include "platform/base/little_endian.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int WORD_MOUSE_H_RESOLUTION = 10;
constexpr int WORD_SAVE_ON_EXIT = 14;

const std::string& program_dir() {
    static const std::string dir = [] {
        char name[] = "/tmp/fuzz_settings_XXXXXX";
        std::string made = std::string(::mkdtemp(name)) + "/";
        set_program_paths(made);
        return made;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    program_dir();
    FILE* out = std::fopen(data_paths.config.c_str(), "wb");
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    replace_settings(DEFAULT_SETTINGS);
    SettingsRead read = read_settings_file(data_paths.config.c_str());
    bool acceptable = size >= SETTINGS_FILE_SIZE && settings_checksum_ok(data);
    if ((read == SettingsRead::LOADED) != acceptable || read == SettingsRead::MISSING) {
        std::abort();
    }
    if (read == SettingsRead::LOADED &&
        (static_cast<uint16_t>(settings.mouse_h_resolution) !=
             load_16(data + 2 * WORD_MOUSE_H_RESOLUTION) ||
         settings.save_on_exit != (load_16(data + 2 * WORD_SAVE_ON_EXIT) != 0))) {
        std::abort();
    }
    return 0;
}
