#include "progmenu/run_program.h"

#include "config/settings_file.h"
#include "platform/host/spawn.h"
#include "platform/host/system.h"
#include "platform/terminal/video.h"
#include "progmenu/dos_screen.h"
#include "tui/clock_display.h"
#include "tui/dialogs.h"
#include "tui/input.h"
#include "tui/line_editor.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// The copy of the command line that is trimmed and cut into its elements.
constexpr size_t COMMAND_LINE_SIZE = 132;
constexpr size_t ECHO_COPY_SIZE = 165;
// Two places in front of the elements for the interpreter and its switch, and the end.
constexpr int ARGUMENT_LIST_SIZE = MAX_COMMAND_ELEMENTS + 3;
constexpr size_t LONGEST_NAME_SHOWN = 58;

// The child's exit code, or -1 with the DOS error number.
struct SpawnResult {
    int code;
    int error;
};

SpawnResult spawned(int code) {
    return {code, code == -1 ? spawn_error() : 0};
}

std::string batch_file_path(const char* program) {
    if (std::strchr(program, '.') != nullptr) {
        return search_on_path(program);
    }
    for (const char* extension : {".bat", ".BAT"}) {
        std::string found = search_on_path(std::string(program) + extension);
        if (!found.empty()) {
            return found;
        }
    }
    return "";
}

// A DOS-style interpreter takes "/c" and the command; a POSIX shell takes the script with
// its arguments, so it is given the batch file's path.
SpawnResult run_batch(const char** args) {
    std::string interpreter = command_interpreter();
    if (!interpreter_is_posix_shell(interpreter)) {
        args[0] = interpreter.c_str();
        args[1] = "/c";
        return spawned(spawn_program_at(SPAWN_WAIT, args[0], args));
    }
    std::string script = batch_file_path(args[2]);
    if (script.empty()) {
        return {-1, SPAWN_ERR_NOT_FOUND};
    }
    args[1] = interpreter.c_str();
    args[2] = script.c_str();
    return spawned(spawn_program_at(SPAWN_WAIT, args[1], args + 1));
}

// The child on the DOS screen, between the system's handlers. The elements start at
// args[2]; the two places in front are for the interpreter.
SpawnResult run_on_dos_screen(const char** args, bool batch) {
    swap_dos_handlers();
    SpawnResult result =
        batch ? run_batch(args) : spawned(spawn_program(SPAWN_WAIT, args[2], args + 2));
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
    const char* dot = std::strchr(program, '.');
    if (dot == nullptr) {
        return !batch_file_path(program).empty();
    }
    // Host names keep their case, so the extension is compared, not rewritten.
    return strcasecmp(dot, ".BAT") == 0;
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
    bool batch = is_batch_file(name.c_str());
    SpawnResult result = run_on_dos_screen(args, batch);
    if (result.code == -1) {
        leave_dos_screen(ours);
        report_spawn_failure(result.error, batch ? command_interpreter() : name, name.c_str());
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
