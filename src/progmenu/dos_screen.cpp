#include "progmenu/dos_screen.h"

#include "config_menu/settings_saving.h"
#include "platform/host/shell_start.h"
#include "platform/host/spawn.h"
#include "platform/host/system.h"
#include "platform/terminal/video.h"
#include "tui/clock_display.h"
#include "tui/dialogs.h"
#include "tui/input.h"
#include "tui/window.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t LONGEST_NAME_SHOWN = 58;
// In the DOS prompt language $_ starts a new line, $p shows the folder and $g a ">".
constexpr char SHELL_PROMPT[] = "Write 'exit' to return to Tamsolin$_$p$g";

// The DOS prompt as a POSIX shell's PS1, whose parameter expansion shows the folder.
std::string posix_prompt(const char* prompt) {
    std::string out;
    for (const char* p = prompt; *p; ++p) {
        // A '$' at the very end has no letter after it and is copied as it is. Otherwise the pair
        // is translated: "$_$p$g" gives a newline, "$PWD" and '>', while "$$" falls to the default
        // and gives one '$'.
        if (*p != '$' || p[1] == 0) {
            out += *p;
            continue;
        }
        ++p;
        switch (*p) {
        case '_':
            out += '\n';
            break;
        case 'p':
        case 'P':
            out += "$PWD";
            break;
        case 'g':
        case 'G':
            out += '>';
            break;
        default:
            out += *p;
            break;
        }
    }
    return out;
}

void report_shell_failure(int error, const std::string& interpreter) {
    if (error == SPAWN_ERR_NOT_FOUND) {
        // A name over 58 characters gives way to a fixed one, which bounds the length of the
        // message.
        if (interpreter.size() > LONGEST_NAME_SHOWN) {
            message_box("Cannot find command.com", " !", "");
        } else {
            message_box("Cannot find ", interpreter.c_str(), " !");
        }
    } else if (error == SPAWN_ERR_NO_MEMORY) {
        message_box("Not enough memory !", "", "");
    } else {
        message_box("Cannot run command.com", " !", "");
    }
}

} // namespace

uint8_t* enter_dos_screen() {
    uint8_t* ours = save_screen();
    if (!ours) {
        message_box("Not enough memory for this option !", "", "");
        return nullptr;
    }
    remove_clock();
    restore_screen(take_dos_screen());
    video_enter_dos_screen();
    return ours;
}

void leave_dos_screen(uint8_t* ours) {
    keep_dos_screen(save_screen());
    restore_screen(ours);
    video_leave_dos_screen();
}

void wait_for_enter() {
    while (read_key() != KEY_ENTER) {
    }
}

void show_dos_screen() {
    uint8_t* ours = enter_dos_screen();
    if (ours) {
        wait_for_enter();
        leave_dos_screen(ours);
    }
    install_clock();
}

void dos_shell() {
    save_settings();
    uint8_t* ours = enter_dos_screen();
    if (!ours) {
        install_clock();
        return;
    }
    std::string interpreter = command_interpreter();
    swap_dos_handlers();
    set_environment_variable("PROMPT", SHELL_PROMPT);
    ShellStart start;
    start.words.push_back(interpreter);
    if (interpreter_is_posix_shell(interpreter)) {
        std::string prompt = posix_prompt(SHELL_PROMPT);
        set_environment_variable("PS1", prompt.c_str());
        start = begin_shell_start(interpreter, prompt);
    }
    std::vector<const char*> args;
    // args only points into the strings of start.words, so these must stay unchanged until the
    // spawn returns.
    for (const std::string& word : start.words) {
        args.push_back(word.c_str());
    }
    args.push_back(nullptr);
    video_write_console("\nType 'exit' to return to Tamsolin.\n");
    int code = spawn_program_at(SPAWN_WAIT, args[0], args.data());
    // Fetched at once, before the cleanup calls below have a chance to change it.
    int error = spawn_error();
    end_shell_start(start);
    swap_dos_handlers();
    flush_mouse();
    leave_dos_screen(ours);
    // Reported after our screen is back, so that the box is drawn there. An exit code other than
    // -1 brings no message.
    if (code == -1) {
        report_shell_failure(error, interpreter);
    }
    install_clock();
}
