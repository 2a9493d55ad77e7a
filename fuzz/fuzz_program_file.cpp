// Any bytes as QM_PROGS.DAT, loaded as the program menu loads it: at most the menu's room of
// entries, each a live record of the file with its texts cut to their fields; a stray tail is
// a failure the loader reports, never a crash.
#include "catalog/data_paths.h"
#include "catalog/records.h"
#include "progmenu/program_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const std::string& program_dir() {
    static const std::string dir = [] {
        char name[] = "/tmp/fuzz_program_file_XXXXXX";
        std::string made = std::string(::mkdtemp(name)) + "/";
        set_program_paths(made);
        return made;
    }();
    return dir;
}

void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    program_dir();
    FILE* out = std::fopen(data_paths.progs.c_str(), "wb");
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    ProgramItem list[PROGRAM_MENU_CAPACITY];
    int16_t count = load_program_list(list, PROGRAM_MENU_CAPACITY);
    require(count >= 0 && count <= PROGRAM_MENU_CAPACITY);
    int16_t previous = -1;
    for (int16_t i = 0; i < count; ++i) {
        const ProgramItem& item = list[i];
        require(item.record_index > previous &&
                static_cast<size_t>(item.record_index) < size / PROGRAM_RECORD_SIZE);
        const uint8_t* raw = data + static_cast<size_t>(item.record_index) * PROGRAM_RECORD_SIZE;
        require(raw[0] == 0 && raw[1] == 0);
        require(std::memchr(item.description, 0, PROGRAM_DESCRIPTION_SIZE) &&
                std::memchr(item.command, 0, PROGRAM_COMMAND_SIZE));
        previous = item.record_index;
    }
    return 0;
}
