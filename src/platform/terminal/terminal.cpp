#include "platform/terminal/terminal.h"

#include "platform/terminal/input_queues.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/screen_presenter.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/video.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <type_traits>
#include <unistd.h>

namespace {

constexpr int UNDO_CAPACITY = 8;

// Every signal whose default action ends the process gives the terminal back first.
constexpr int HANDLED_SIGNALS[] = {SIGTERM, SIGHUP,  SIGSEGV,  SIGABRT,   SIGBUS,   SIGFPE,
                                   SIGILL,  SIGINT,  SIGWINCH, SIGQUIT,   SIGTRAP,  SIGXCPU,
                                   SIGXFSZ, SIGSYS,  SIGPIPE,  SIGALRM,   SIGUSR1,  SIGUSR2,
                                   SIGIO,   SIGPROF, SIGPWR,   SIGSTKFLT, SIGVTALRM};
constexpr int SIGNAL_COUNT = sizeof(HANDLED_SIGNALS) / sizeof(HANDLED_SIGNALS[0]);

// The terminal's whole state, in one owner below that the signal handlers reach too. It
// holds plain values only: nothing to destroy, so a handler that runs while the program
// ends still finds it whole.
struct TerminalState {
    // Every mode switched on leaves its inverse here; unwinding runs them newest first. The
    // entries are fixed strings (nullptr: restore the saved terminal settings), so a signal
    // handler can unwind with write() and tcsetattr() alone.
    const char* undo_stack[UNDO_CAPACITY] = {};
    volatile sig_atomic_t undo_depth = 0;
    termios saved_termios{};
    // The mode found at start: children run in it, and every return to our screen starts
    // from it, whatever a child left behind.
    termios start_termios{};

    bool is_open = false;
    bool in_dos_screen = false;
    bool mouse_wanted = false;
    int mouse_undo_index = -1;
    bool monochrome = false;
    bool can_scroll = false;
    bool showing_size_request = false;
    int input_code_page = 0;
    volatile sig_atomic_t resized = 0;
    bool too_small = false;
    // The terminal's size, measured at the last resize.
    int cols = VIDEO_COLS;
    int rows = VIDEO_ROWS;

    ShownScreen shown;
    KeyDecoder decoder{input_queues()};
    struct sigaction previous_actions[SIGNAL_COUNT] = {};
    // The exit hook cannot be taken back, so it outlives a reset.
    bool exit_hook = false;

    // Back to the state at start, once the terminal is given back.
    void reset() {
        bool hooked = exit_hook;
        *this = TerminalState{};
        exit_hook = hooked;
    }
};

static_assert(std::is_trivially_destructible_v<TerminalState>);

TerminalState terminal;

// Async-signal-safe: write() only.
void write_all(const char* data, size_t length) {
    while (length > 0) {
        ssize_t written = write(STDOUT_FILENO, data, length);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return; // the terminal is gone; nothing better to do with the bytes
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
}

void write_text(const char* text) {
    write_all(text, std::strlen(text));
}

void push_undo(const char* sequence) {
    if (terminal.undo_depth < UNDO_CAPACITY) {
        terminal.undo_stack[terminal.undo_depth] = sequence;
        terminal.undo_depth = terminal.undo_depth + 1;
    }
}

// Async-signal-safe. The depth drops before each step, so a signal arriving meanwhile
// does not run a step twice.
void unwind_to(int depth) {
    while (terminal.undo_depth > depth) {
        terminal.undo_depth = terminal.undo_depth - 1;
        const char* sequence = terminal.undo_stack[terminal.undo_depth];
        if (sequence != nullptr) {
            write_text(sequence);
        } else {
            tcsetattr(STDIN_FILENO, TCSANOW, &terminal.saved_termios);
        }
    }
}

void mouse_on() {
    if (terminal.mouse_undo_index < 0) {
        write_text("\x1b[?1003h\x1b[?1006h");
        terminal.mouse_undo_index = terminal.undo_depth;
        push_undo("\x1b[?1006l\x1b[?1003l");
    }
}

void mouse_off() {
    if (terminal.mouse_undo_index >= 0) {
        unwind_to(terminal.mouse_undo_index);
        terminal.mouse_undo_index = -1;
    }
}

bool enter_raw_mode() {
    if (tcgetattr(STDIN_FILENO, &terminal.saved_termios) != 0) {
        return false;
    }
    termios raw = terminal.saved_termios;
    // Ctrl-C, Ctrl-S and Ctrl-Z are keys like any other; the output is placed by hand.
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cflag |= CS8;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
        return false;
    }
    push_undo(nullptr);
    return true;
}

// Every mode a child may have switched on and not off (killed, stopped, or careless): its
// alternate screen (left without moving the cursor), mouse reports of every kind,
// application cursor and keypad keys, bracketed paste, colours and a hidden cursor. Sent
// when a child has ended, so the DOS screen and our own start from the plain state.
constexpr const char* CHILD_MODES_OFF = "\x1b[0m\x1b[?1047l"
                                        "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1005l"
                                        "\x1b[?1006l\x1b[?1015l"
                                        "\x1b[?1l\x1b>\x1b[?2004l\x1b[?25h";

bool enter_modes() {
    if (!enter_raw_mode()) {
        return false;
    }
    write_text("\x1b[?1049h");
    push_undo("\x1b[?1049l");
    // Undoes what the presenter leaves behind: our colours and a hidden cursor.
    push_undo("\x1b[0m\x1b[?25h");
    if (terminal.mouse_wanted) {
        mouse_on();
    }
    terminal_invalidate();
    terminal.resized = 1;
    return true;
}

void leave_modes() {
    unwind_to(0);
    terminal.mouse_undo_index = -1;
}

// Terminates after the terminal is given back: the default action of the signal runs as if
// no handler had been there (a core dump for a crash, the right exit status otherwise).
void fatal_signal(int signal_number) {
    if (terminal.undo_depth > 0) {
        write_text("\x18"); // CAN ends an escape sequence a flush was in the middle of
    }
    unwind_to(0);
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void window_resized(int) {
    terminal.resized = 1;
}

void install_signal_handlers() {
    for (int i = 0; i < SIGNAL_COUNT; ++i) {
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        int signal_number = HANDLED_SIGNALS[i];
        if (signal_number == SIGINT) {
            action.sa_handler = SIG_IGN; // Ctrl-C arrives as the byte 3
        } else if (signal_number == SIGWINCH) {
            action.sa_handler = window_resized; // no SA_RESTART: poll() wakes up
        } else {
            action.sa_handler = fatal_signal;
        }
        sigaction(signal_number, &action, &terminal.previous_actions[i]);
    }
}

void restore_signal_handlers() {
    for (int i = 0; i < SIGNAL_COUNT; ++i) {
        sigaction(HANDLED_SIGNALS[i], &terminal.previous_actions[i], nullptr);
    }
}

// After a resize: the size is measured again and every cell is sent afresh.
void take_in_resize() {
    if (!terminal.resized) {
        return;
    }
    terminal.resized = 0;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        // A terminal that does not tell its size gets the full screen.
        terminal.cols = VIDEO_COLS;
        terminal.rows = VIDEO_ROWS;
    } else {
        terminal.cols = size.ws_col;
        terminal.rows = size.ws_row;
    }
    terminal.too_small = terminal.cols < VIDEO_COLS || terminal.rows < VIDEO_ROWS;
    terminal.shown.cells_known = false;
    terminal.showing_size_request = false;
}

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Waiting on a terminal that has gone away would spin; end as a hang-up does.
void terminal_lost() {
    raise(SIGHUP);
}

void read_input() {
    uint8_t bytes[4096];
    ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
    if (count > 0) {
        key_decoder_feed(terminal.decoder, bytes, static_cast<int>(count), now_ms(),
                         terminal.input_code_page);
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
        terminal_lost();
    }
}

// While only the request to enlarge the terminal shows, nothing typed or clicked may act
// on a screen the user cannot see: the input is read and thrown away, a sequence begun
// with it too.
void drop_input() {
    uint8_t bytes[4096];
    ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
    if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) {
        terminal_lost();
    }
    terminal.decoder = KeyDecoder{input_queues()};
}

} // namespace

bool terminal_open() {
    if (terminal.is_open) {
        return true;
    }
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        return false;
    }
    terminal.monochrome = terminal_is_monochrome();
    terminal.can_scroll = terminal_env_scroll(std::getenv("TERM"));
    if (!terminal.exit_hook) {
        std::atexit(leave_modes);
        terminal.exit_hook = true;
    }
    install_signal_handlers();
    tcgetattr(STDIN_FILENO, &terminal.start_termios);
    if (!enter_modes()) {
        leave_modes();
        restore_signal_handlers();
        return false;
    }
    terminal.is_open = true;
    terminal.in_dos_screen = false;
    terminal.decoder = KeyDecoder{input_queues()};
    return true;
}

void terminal_close() {
    if (!terminal.is_open) {
        return;
    }
    leave_modes();
    restore_signal_handlers();
    terminal.reset();
}

bool terminal_is_monochrome() {
    return terminal_env_monochrome(std::getenv("TERM"), std::getenv("COLORTERM"),
                                   std::getenv("NO_COLOR"));
}

void terminal_present(const uint8_t* cells, int cursor_col, int cursor_row, int code_page) {
    terminal.input_code_page = code_page;
    if (!terminal.is_open || terminal.in_dos_screen) {
        return;
    }
    take_in_resize();
    std::string out;
    if (terminal.too_small) {
        if (!terminal.showing_size_request) {
            present_size_request(terminal.shown, terminal.cols, terminal.rows, out);
            terminal.showing_size_request = true;
        }
    } else {
        terminal.showing_size_request = false;
        present_screen(terminal.shown, cells, cursor_col, cursor_row, code_page,
                       terminal.monochrome, terminal.can_scroll, out);
    }
    write_all(out.data(), out.size());
}

void terminal_invalidate() {
    terminal.shown = ShownScreen{};
    terminal.showing_size_request = false;
}

void terminal_wait_input(int timeout_ms) {
    if (!terminal.is_open) {
        return;
    }
    int wait = timeout_ms;
    int esc_wait = key_decoder_wait_ms(terminal.decoder, now_ms());
    if (esc_wait >= 0 && (wait < 0 || esc_wait < wait)) {
        wait = esc_wait;
    }
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, wait) > 0) {
        take_in_resize();
        if ((input.revents & POLLIN) != 0 && terminal.too_small && !terminal.in_dos_screen) {
            drop_input();
        } else if ((input.revents & POLLIN) != 0) {
            read_input();
        } else if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            terminal_lost();
        }
    }
    key_decoder_idle(terminal.decoder, now_ms());
}

void terminal_beep() {
    if (terminal.is_open) {
        write_text("\a");
    }
}

void terminal_set_mouse_tracking(bool on) {
    terminal.mouse_wanted = on;
    if (!terminal.is_open || terminal.in_dos_screen) {
        return;
    }
    if (on) {
        mouse_on();
    } else {
        mouse_off();
    }
}

bool terminal_mouse_usable() {
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) &&
           terminal_env_mouse(std::getenv("TERM"), std::getenv("TAMSOLIN_MOUSE"));
}

namespace {

// On the DOS screen keys are read one by one and not echoed, so a key other than the
// awaited one leaves the screen as it is. Its undo entry gives the mode found at start
// back on every way out.
void enter_quiet_mode() {
    terminal.saved_termios = terminal.start_termios;
    termios quiet = terminal.start_termios;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG);
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0) {
        push_undo(nullptr);
    }
}

} // namespace

void terminal_enter_dos_screen() {
    if (!terminal.is_open || terminal.in_dos_screen) {
        return;
    }
    leave_modes();
    enter_quiet_mode();
    terminal.in_dos_screen = true;
}

void terminal_leave_dos_screen() {
    if (!terminal.is_open || !terminal.in_dos_screen) {
        return;
    }
    terminal.in_dos_screen = false;
    unwind_to(0);
    enter_modes();
}

void terminal_hand_to_child() {
    if (terminal.is_open && terminal.in_dos_screen) {
        unwind_to(0);
    }
}

void terminal_take_back_from_child() {
    if (terminal.is_open && terminal.in_dos_screen) {
        write_text(CHILD_MODES_OFF);
        enter_quiet_mode();
        terminal.decoder =
            KeyDecoder{input_queues()}; // a sequence the child cut off means nothing to us
    }
}
