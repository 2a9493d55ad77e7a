#include "e2e_support.h"

#include "support/outside_tools.h"

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Collects standard output alone; callers that want the error text redirect it in the command. A
// command ended by a signal gives code -1. If the pipe cannot be opened, `code` is left as it was,
// so callers set it to -1 beforehand.
std::string shell_output(const std::string& command, int* code = nullptr) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return text;
    }
    char chunk[4096];
    size_t got = 0;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        text.append(chunk, got);
    }
    // pclose waits for the command to end and returns its wait status, from which the exit code
    // still has to be unpacked.
    int status = pclose(pipe);
    if (code) {
        *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return text;
}

// Numbers the tmux sessions of this process, so that each gets a socket name of its own.
int counter = 0;

// Writes the lowest byte first: 1440 is 0x05A0 and goes in as A0 05 with width 2. The bytes must
// already exist, as the string is not made longer.
void put_number(std::string& bytes, size_t offset, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
        bytes[offset + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// As many bytes are replaced as are put in, so the record keeps its length as long as the text
// fits behind the offset.
void put_text(std::string& bytes, size_t offset, const std::string& text) {
    bytes.replace(offset, text.size(), text); // the zero fill behind it ends the text
}

} // namespace

// The first two bytes stay zero, which is how the tests recognise a record in use. The ID has
// bytes 2 to 6, so four characters and the zero that ends them; the comment has the 55 bytes from
// 13 to the end.
std::string disk_record(const std::string& id, uint16_t capacity_kb, uint32_t free_bytes,
                        const std::string& comment) {
    std::string record(68, '\0');
    put_text(record, 2, id);
    put_number(record, 7, capacity_kb, 2);
    put_number(record, 9, free_bytes, 4);
    put_text(record, 13, comment);
    return record;
}

std::string file_record(const std::string& name, uint32_t size, const std::string& disk_id) {
    std::string record(133, '\0');
    put_text(record, 2, name);
    put_number(record, 15, size, 4);
    // The packed DOS date counts years from 1980 in the bits from 9 up, with the month from bit 5
    // and the day below: 11, 4 and 9 give 5632 + 128 + 9 = 5769.
    put_number(record, 19, (11u << 9) | (4u << 5) | 9u, 2); // 9 April 1991
    put_text(record, 21, disk_id);
    put_text(record, 26, "\\");
    return record;
}

// Settings with the clock and the mouse off, so that an idle program has nothing to send.
std::string settings_without_clock() {
    std::string bytes(32, '\0');
    // The mark takes bytes 0 to 8 and byte 9 stays zero; the ten numbers fill 10 to 29 and the
    // checksum has 30 and 31.
    put_text(bytes, 0, "VRQ-cfg##");
    const uint16_t values[10] = {0, 0, 0, 0, 0, 80, 40, 1, 0, 0}; // clock active is the 5th
    for (size_t i = 0; i < 10; ++i) {
        put_number(bytes, 10 + 2 * i, values[i], 2);
    }
    uint32_t sum = 0;
    // Adds up the first 30 bytes as fifteen two-byte numbers, low byte first, and stores the low
    // 16 bits of the sum. It must come after the fields are written, and a changed field needs a
    // new sum.
    for (size_t i = 0; i < 30; i += 2) {
        sum += static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
    }
    put_number(bytes, 30, sum & 0xFFFF, 2);
    return bytes;
}

std::string make_home() {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string pattern = std::string(tmpdir ? tmpdir : "/tmp") + "/tamsolin-e2e-XXXXXX";
    std::string home = std::string(mkdtemp(pattern.data())) + "/";
    for (const char* name : {"QM_DISKS.DAT", "QM_FILES.DAT", "QM_PROGS.DAT"}) {
        write_file(home + name, "");
    }
    return home;
}

void remove_home(const std::string& home) {
    // With an error code remove_all reports a failure there instead of throwing; this runs in the
    // destructor of ScratchHome, where an exception would end the whole test program.
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A missing file reads as an empty string, just like an empty one; where the difference matters,
// the caller has to check that the file exists.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
        // escaped quote and opens it again: a'b becomes 'a'\''b'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string run_tool(const std::string& command, int* status) {
    require_tool_of(command);
    int code = -1;
    // The error text is mixed into the output, so that a failure message shows what the tool
    // complained about.
    std::string text = shell_output("MTOOLS_SKIP_CHECK=1 " + command + " 2>&1", &code);
    if (status) {
        *status = code;
    } else if (code != 0) {
        // This marks the test as failed without leaving it; the caller goes on with whatever text
        // came.
        ADD_FAILURE() << command << " failed (" << code << "):\n" << text;
    }
    return text;
}

void make_floppy(const std::string& image, const std::vector<std::string>& dos_paths) {
    std::filesystem::create_directories(std::filesystem::path(image).parent_path());
    // The size is counted in blocks of 1024 bytes: 1440 of them make 1474560 bytes.
    run_tool("mkfs.fat -C -F 12 -n MEDIUM " + shell_quote(image) + " 1440");
    std::string source = image + ".source";
    write_file(source, "A few words on a diskette.\r\n");
    for (const std::string& path : dos_paths) {
        // Folders are made from the outside in, since mmd needs the parent to exist: for
        // "A/B/C.TXT" first A, then A/B. A path without a slash skips the loop.
        for (size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1)) {
            int made = 0; // mmd skips a folder made for an earlier path, with code 1
            run_tool("mmd -D s -i " + shell_quote(image) + " " +
                         shell_quote("::/" + path.substr(0, slash)),
                     &made);
        }
        run_tool("mcopy -i " + shell_quote(image) + " " + shell_quote(source) + " " +
                 shell_quote("::/" + path));
    }
    std::remove(source.c_str());
}

unsigned long floppy_free_bytes(const std::string& image) {
    std::string listing = run_tool("mdir -a -i " + shell_quote(image) + " ::");
    size_t end = listing.rfind(" bytes free");
    if (end == std::string::npos) {
        ADD_FAILURE() << "no free space in\n" << listing;
        return 0;
    }
    std::string digits;
    // Reads the line that holds the last " bytes free" and keeps its digits, because mdir writes
    // the number in groups: "1 457 664" becomes 1457664.
    for (size_t i = listing.rfind('\n', end) + 1; i < end; ++i) {
        if (std::isdigit(static_cast<unsigned char>(listing[i]))) {
            digits += listing[i];
        }
    }
    return std::stoul(digits);
}

RunResult run_command(const std::string& command, const std::string& scratch) {
    require_tool_of(command);
    std::string err_file = scratch + "stderr.txt";
    RunResult result{};
    result.exit_code = -1;
    // Standard error goes to a file, so that it can be compared apart from standard output, which
    // comes through the pipe.
    result.out =
        shell_output(command + " </dev/null 2>" + shell_quote(err_file), &result.exit_code);
    result.err = read_file(err_file);
    std::remove(err_file.c_str());
    return result;
}

RunResult run_program(const std::string& home, const std::string& env) {
    // `env` goes in unquoted so that it can hold several settings; a value with blanks has to be
    // quoted by the caller.
    return run_command(
        "env TAMSOLIN_HOME=" + shell_quote(home) + " " + env + " '" TAMSOLIN_BINARY "'", home);
}

// The folder is not quoted here, so its path must be free of blanks and shell characters, as the
// ones from make_home are.
TmuxSession::TmuxSession(const std::string& home, const std::string& env, int width, int height)
    : TmuxSession(PaneCommand{"env TAMSOLIN_HOME=" + home + " " + env + " " TAMSOLIN_BINARY,
                              home + "exit-code.txt"},
                  width, height) {}

TmuxSession::TmuxSession(const PaneCommand& pane, int width, int height) {
    require_tool_of("tmux");
    // The process number keeps test programs running side by side apart, the counter the sessions
    // within one.
    socket = "tamsolin-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    exit_file = pane.exit_file;
    // The pane's shell, not the one starting tmux, must expand $?.
    std::string inner =
        "printf 'BEFORE-MARKER\\n'; " + pane.command + "; echo \\$? > " + exit_file + "; sleep 600";
    // The inner line stands in double quotes, so the shell that starts tmux still expands dollar
    // signs and ends the string at a double quote in it. The sleep keeps the pane open after the
    // program ends, so that its last screen can still be read.
    std::string command = "tmux -L " + socket + " -f /dev/null new-session -d -x " +
                          std::to_string(width) + " -y " + std::to_string(height) + " -s main \"" +
                          inner + "\"";
    std::system(command.c_str());
}

TmuxSession::~TmuxSession() {
    std::string command = "tmux -L " + socket + " kill-server 2>/dev/null";
    std::system(command.c_str());
}

// The argument goes into the command line as it is, so it can hold several key names, or an option
// as type() passes.
void TmuxSession::keys(const std::string& tmux_keys) const {
    std::string command = "tmux -L " + socket + " send-keys -t main " + tmux_keys;
    std::system(command.c_str());
}

void TmuxSession::type(const std::string& text) const {
    // With -l tmux sends the characters themselves; otherwise a text such as "Enter" would be
    // taken for the key.
    keys("-l " + shell_quote(text));
}

void TmuxSession::pipe_output(const std::string& file) const {
    std::string command = "tmux -L " + socket + " pipe-pane -t main";
    if (!file.empty()) {
        // Quoted twice: the inner quotes protect the file name in the shell that runs cat, the
        // outer ones hand the whole cat command to tmux as one argument.
        command += " -o " + shell_quote("cat >> " + shell_quote(file));
    }
    std::system(command.c_str());
}

void TmuxSession::resize(int width, int height) const {
    std::string command = "tmux -L " + socket + " resize-window -t main -x " +
                          std::to_string(width) + " -y " + std::to_string(height);
    std::system(command.c_str());
}

std::string TmuxSession::screen() const {
    return shell_output("tmux -L " + socket + " capture-pane -p -t main");
}

std::string TmuxSession::pane_modes() const {
    std::string modes = shell_output(
        "tmux -L " + socket +
        " display-message -p -t main 'alternate=#{alternate_on} mouse=#{mouse_any_flag}"
        " cursor_keys=#{keypad_cursor_flag} keypad=#{keypad_flag} cursor=#{cursor_flag}'");
    while (!modes.empty() && modes.back() == '\n') {
        modes.pop_back();
    }
    return modes;
}

std::string TmuxSession::screen_with_colours() const {
    return shell_output("tmux -L " + socket + " capture-pane -e -p -t main");
}

std::string TmuxSession::line(int row) const {
    std::istringstream lines(screen());
    std::string text;
    // Row 0 is the top one, so line(4) reads five lines and returns the last of them.
    for (int i = 0; i <= row && std::getline(lines, text); ++i) {
    }
    return text;
}

void TmuxSession::signal_program(const char* signal) const {
    require_tool_of("pkill");
    // pane_pid is the pane's shell, and -P picks its children. env replaces itself with the
    // program it starts, so the signal reaches the program and not a wrapper.
    std::string command = std::string("pkill -") + signal + " -P $(tmux -L " + socket +
                          " list-panes -t main -F '#{pane_pid}')";
    std::system(command.c_str());
}

bool TmuxSession::wait_for(const std::string& text, int milliseconds) const {
    return poll_until(
        [&] {
            std::string shown = screen();
            // The wanted text is looked for first, so a wait for the About box returns with the
            // box still open.
            if (shown.find(text) != std::string::npos) {
                return true;
            }
            if (!about_closed && shown.find(ABOUT_BOX_TEXT) != std::string::npos) {
                // Set before the key is sent: the box may still show in the next polls, and a
                // second Enter would reach whatever lies behind it.
                about_closed = true;
                keys("Enter");
            }
            return false;
        },
        milliseconds);
}

// This also holds when the text has not appeared yet, so wait for it to show before doing what
// removes it.
bool TmuxSession::wait_gone(const std::string& text, int milliseconds) const {
    return poll_until([&] { return screen().find(text) == std::string::npos; }, milliseconds);
}

// `before` has to be taken before the key is sent, or the change may already be in it.
bool TmuxSession::wait_changed(const std::string& before, int milliseconds) const {
    return poll_until([&] { return screen_with_colours() != before; }, milliseconds);
}

int TmuxSession::wait_exit(int milliseconds) const {
    std::string code;
    // The shell creates the file before echo fills it, so the wait is for content, not for the
    // file to exist.
    poll_until([&] { return !(code = read_file(exit_file)).empty(); }, milliseconds);
    return code.empty() ? -1 : std::atoi(code.c_str());
}

bool fsck_clean(const std::string& image, std::string* report) {
    int status = 0;
    // Taking the status keeps run_tool from failing the test on a damaged image; the caller
    // decides from the result.
    std::string output = run_tool("fsck.fat -n " + shell_quote(image), &status);
    if (report) {
        *report = output;
    }
    return status == 0;
}

// Returns right after the last Enter, while the disk may still be being read; the caller waits for
// the question that follows.
void start_new_disk(const TmuxSession& tmux, const std::string& typed_id) {
    tmux.keys("M-d");
    ASSERT_TRUE(tmux.wait_for(" Optimize    ")) << tmux.screen();
    tmux.keys("n");
    ASSERT_TRUE(tmux.wait_for(" Enter ID for the new disk ")) << tmux.screen();
    tmux.type(typed_id);
    ASSERT_TRUE(tmux.wait_for(typed_id)) << tmux.screen();
    tmux.keys("Enter");
    ASSERT_TRUE(tmux.wait_for("Insert disk for drive A:")) << tmux.screen();
    tmux.keys("Enter");
}

void wait_and_press(const TmuxSession& tmux, const std::string& text, const std::string& key) {
    ASSERT_TRUE(tmux.wait_for(text)) << text << "\n" << tmux.screen();
    tmux.keys(key);
}

void quit(const TmuxSession& tmux) {
    tmux.keys("F10");
    ASSERT_TRUE(tmux.wait_for("Are you sure ?")) << tmux.screen();
    tmux.keys("y");
    // Waiting for the exit code also means the program has ended before the caller reads its
    // database files.
    EXPECT_EQ(tmux.wait_exit(), 0);
}
