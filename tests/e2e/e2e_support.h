// Running the real program: directly for the start-up checks, and inside tmux at 80 x 25
// for everything on the screen.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// Polls the condition until it holds or the time is up; the time is only the bound.
template <typename Condition>
bool poll_until(Condition condition, int milliseconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Catalogue records and a settings file, byte for byte, for a program directory.
std::string disk_record(const std::string& id, uint16_t capacity_kb, uint32_t free_bytes,
                        const std::string& comment);
// A file of 9 April 1991 in the root of the disk.
std::string file_record(const std::string& name, uint32_t size, const std::string& disk_id);
// Settings with the clock and the mouse off, so that an idle program has nothing to send.
std::string settings_without_clock();

struct RunResult {
    int exit_code;
    std::string out;
    std::string err;
};

// A fresh program directory with the three empty database files; ends with '/'.
std::string make_home();
void remove_home(const std::string& home);
// A fresh program directory removed on every way out of a test, failed assertions included.
struct ScratchHome {
    std::string path = make_home();
    ~ScratchHome() { remove_home(path); }
    ScratchHome() = default;
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;
};
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

std::string shell_quote(const std::string& text);
// Runs a shell command with MTOOLS_SKIP_CHECK=1; its standard output and error. A nonzero exit
// code fails the test unless `status` takes it.
std::string run_tool(const std::string& command, int* status = nullptr);
// A 1.44 MB FAT12 diskette image made by mkfs.fat, with a short text file at each DOS path
// ("README.TXT", "SUB/NOTES.DOC"); the folders on the way are made with mmd.
void make_floppy(const std::string& image, const std::vector<std::string>& dos_paths);
// The free bytes mdir reports for an image.
unsigned long floppy_free_bytes(const std::string& image);

// Runs a shell command line without a terminal; `scratch` (ending with '/') holds its
// standard error for a moment.
RunResult run_command(const std::string& command, const std::string& scratch);
// Runs the program with TAMSOLIN_HOME=home and extra "NAME=value" settings, no terminal.
RunResult run_program(const std::string& home, const std::string& env = "");

// A shell command line for a tmux pane, and the file in which its exit code is kept.
struct PaneCommand {
    std::string command;
    std::string exit_file;
};

// A line of the About box, which opens at every start.
constexpr const char* ABOUT_BOX_TEXT = "A catalogue of diskettes for the terminal";

struct TmuxSession {
    std::string socket;
    std::string exit_file;
    // The About box of the start is closed with Enter the first time a wait sees it, unless
    // the wait is for the About box itself.
    mutable bool about_closed = false;
    // Starts a shell pane that prints a marker, runs the program, then records its exit code.
    TmuxSession(const std::string& home, const std::string& env = "", int width = 80,
                int height = 25);
    // The same for any command line, such as an installed copy with its own environment.
    explicit TmuxSession(const PaneCommand& pane, int width = 80, int height = 25);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Sends keys at once; a step that needs the program to have taken them waits for the
    // screen they lead to (wait_for, wait_gone), since dialogs drop keys typed in advance.
    void keys(const std::string& tmux_keys) const; // tmux key names, e.g. "F10" or "n"
    void type(const std::string& text) const;      // literal text, blanks included
    void resize(int width, int height) const;
    // Appends everything the program writes to the terminal from now on to `file`; an empty
    // name stops it.
    void pipe_output(const std::string& file) const;
    std::string screen() const;              // the pane's text, 25 lines
    std::string screen_with_colours() const; // the same with the escape sequences of colours
    // The pane's terminal modes: "alternate=1 mouse=0 cursor_keys=0 keypad=0 cursor=1".
    std::string pane_modes() const;
    std::string line(int row) const;
    // Waits until the text appears on the screen (or a few seconds pass); closes the About
    // box of the start on the way.
    bool wait_for(const std::string& text, int milliseconds = 15000) const;
    // Waits until the text has left the screen (or a few seconds pass).
    bool wait_gone(const std::string& text, int milliseconds = 15000) const;
    // Waits until the screen, colours included, differs from `before` (a cursor that moved).
    bool wait_changed(const std::string& before, int milliseconds = 15000) const;
    // Sends a signal to the program (the child of the pane's shell).
    void signal_program(const char* signal) const;
    // Waits for the program to end; -1 if it did not.
    int wait_exit(int milliseconds = 15000) const;
};

// fsck.fat -n finds nothing to mend; its report goes into `report`.
bool fsck_clean(const std::string& image, std::string* report);
// Disk menu, New disk, the ID, and Continue in the "Insert disk" question.
void start_new_disk(const TmuxSession& tmux, const std::string& typed_id);
// Waits for `text` on the screen, then sends the tmux keys.
void wait_and_press(const TmuxSession& tmux, const std::string& text, const std::string& key);
// F10 and Yes; the program ends with code 0.
void quit(const TmuxSession& tmux);
