#include "progmenu/run_program.h"

#include "config_menu/settings_saving.h"
#include "platform/base/ascii_text.h"
#include "platform/host/spawn.h"
#include "platform/host/system.h"
#include "platform/terminal/cp437_utf8.h"
#include "platform/terminal/video.h"
#include "progmenu/dos_screen.h"
#include "tui/clock_display.h"
#include "tui/dialogs.h"
#include "tui/input.h"
#include "tui/line_editor.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The copy of the command line that is trimmed and cut into its elements.
constexpr size_t COMMAND_LINE_SIZE = 132;
constexpr size_t ECHO_COPY_SIZE = 165;
// Two places in front of the elements for the interpreter and its switch, and the end.
constexpr int ARGUMENT_LIST_SIZE = MAX_COMMAND_ELEMENTS + 3;
constexpr size_t LONGEST_NAME_SHOWN = 58;

// A program found, and whether it is a batch file.
struct ProgramPlace {
    std::string path;
    bool batch;
};

// The child's exit code, or -1 with the DOS error number.
struct SpawnResult {
    int code;
    int error;
};

SpawnResult spawned(int code) {
    return {code, code == -1 ? spawn_error() : 0};
}

bool has_bat_extension(const std::string& program) {
    size_t dot = program.find('.');
    // Host names keep their case, so the extension is compared, not rewritten.
    return dot != std::string::npos && equal_ignoring_ascii_case(program.c_str() + dot, ".BAT");
}

// Where the program as typed lies. A name without a folder is looked for in the current
// folder first, in any case (for a name without a dot its .bat file before the name
// itself); only one found nowhere there is looked for along PATH. An empty path leaves
// a program that is no batch file to the PATH search of the spawn kit.
ProgramPlace locate_program(const std::string& program) {
    bool has_dot = program.find('.') != std::string::npos;
    if (program.find('/') == std::string::npos) {
        if (!has_dot) {
            std::string batch = current_folder_entry(program + ".bat");
            if (!batch.empty()) {
                return {batch, true};
            }
        }
        std::string entry = current_folder_entry(program);
        if (!entry.empty()) {
            return {entry, has_bat_extension(program)};
        }
    }
    if (has_dot) {
        return {search_on_path(program), has_bat_extension(program)};
    }
    for (const char* extension : {".bat", ".BAT"}) {
        std::string found = search_on_path(program + extension);
        if (!found.empty()) {
            return {found, true};
        }
    }
    return {"", false};
}

// A DOS-style interpreter takes "/c" and the command; a POSIX shell takes the script with
// its arguments, so it is given the batch file's path.
SpawnResult run_batch(const char** args, const std::string& script) {
    std::string interpreter = command_interpreter();
    if (!interpreter_is_posix_shell(interpreter)) {
        args[0] = interpreter.c_str();
        args[1] = "/c";
        return spawned(spawn_program_at(SPAWN_WAIT, args[0], args));
    }
    if (script.empty()) {
        return {-1, SPAWN_ERR_NOT_FOUND};
    }
    args[1] = interpreter.c_str();
    args[2] = script.c_str();
    return spawned(spawn_program_at(SPAWN_WAIT, args[1], args + 1));
}

// The child on the DOS screen, between the system's handlers. The elements start at
// args[2]; the two places in front are for the interpreter.
SpawnResult run_on_dos_screen(const char** args, const ProgramPlace& place) {
    swap_dos_handlers();
    SpawnResult result;
    if (place.batch) {
        result = run_batch(args, place.path);
    } else if (!place.path.empty()) {
        result = spawned(spawn_program_at(SPAWN_WAIT, place.path.c_str(), args + 2));
    } else {
        result = spawned(spawn_program(SPAWN_WAIT, args[2], args + 2));
    }
    swap_dos_handlers();
    return result;
}

// `first` is the list's first element (the interpreter for a batch file); `name` is the
// program as typed.
void report_spawn_failure(int error, const std::string& first, const char* name) {
    if (error == SPAWN_ERR_NOT_FOUND) {
        if (first.size() > LONGEST_NAME_SHOWN) {
            message_box("Cannot find this program.", "", "");
        } else {
            message_box("Cannot find ", name, "");
        }
    } else if (error == SPAWN_ERR_NO_MEMORY) {
        message_box("Not enough memory !", "", "");
    } else if (error == SPAWN_ERR_ARGUMENTS_TOO_LONG) {
        message_box("To many arguments !", "", "");
    } else {
        message_box("Cannot run this program !", "", "");
    }
}

// The command line is in the internal code page; Linux names and the child's locale are
// UTF-8, so the child gets its words in UTF-8. `storage` keeps the texts the list points to.
void to_child_encoding(const char** elements, std::vector<std::string>& storage) {
    size_t count = 0;
    while (elements[count] != nullptr) {
        ++count;
    }
    storage.clear();
    storage.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        storage.push_back(internal_to_utf8(elements[i]));
        elements[i] = storage.back().c_str();
    }
}

} // namespace

int16_t split_command_line(char* line, const char** elements) {
    int16_t count = 0;
    char* element = line;
    for (;;) {
        elements[count++] = element;
        char* blank = std::strchr(element, ' ');
        if (blank == nullptr) {
            break;
        }
        *blank = 0;
        element = blank + 1;
        trim_spaces(element);
        if (count == MAX_COMMAND_ELEMENTS) {
            return -1;
        }
    }
    elements[count] = nullptr;
    return count;
}

bool is_batch_file(const char* program) {
    return locate_program(program).batch;
}

void run_program_command(const char* command) {
    char line[COMMAND_LINE_SIZE];
    std::snprintf(line, sizeof line, "%s", command);
    trim_spaces(line);
    auto* echo = static_cast<char*>(mem_alloc(ECHO_COPY_SIZE));
    if (!echo) {
        message_box("Not enough memory for this option !", "", "");
        return;
    }
    std::snprintf(echo, ECHO_COPY_SIZE, "%s", line);
    const char* args[ARGUMENT_LIST_SIZE] = {};
    if (split_command_line(line, args + 2) < 0) {
        mem_free(echo);
        message_box("To many arguments ( < 20 ).", "", "");
        show_main_hints();
        return;
    }
    save_settings();
    uint8_t* ours = enter_dos_screen();
    if (!ours) {
        mem_free(echo);
        return;
    }
    video_write_console(echo);
    video_write_console("\n");
    mem_free(echo);
    // The name as typed: a batch file's path may take its place in the list.
    std::string name = args[2];
    std::vector<std::string> child_words;
    to_child_encoding(args + 2, child_words);
    ProgramPlace place = locate_program(args[2]);
    SpawnResult result = run_on_dos_screen(args, place);
    if (result.code == -1) {
        leave_dos_screen(ours);
        report_spawn_failure(result.error, place.batch ? command_interpreter() : name,
                             name.c_str());
    } else {
        video_write_console("*** Press Enter...\n");
        flush_mouse();
        wait_for_enter();
        leave_dos_screen(ours);
        if (result.code != 0) {
            message_box("Exit code: ", std::to_string(result.code).c_str(), "");
        }
    }
    install_clock();
    show_main_hints();
}
