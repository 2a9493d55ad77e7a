// Times the list operations on a large generated catalogue (10 000 disks, 1 000 000 file
// records) through the code the lists run, headless. Beside each figure: one sequential
// read of QM_FILES.DAT (the I/O floor) and `grep -c` over a text dump of the same records,
// both measured in the same run, and the read system calls the operation made.
//
// list_bench [DIR]   DIR keeps the catalogue between runs (made when missing).
#include "catalogue_generator.h"

#include "browse/browse_commands.h"
#include "browse/file_list.h"
#include "browse/file_rows.h"
#include "browse/list_browser.h"
#include "browse/reports.h"
#include "config/settings.h"
#include "frame/program.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "tui/input.h"
#include "tui/screen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int RUNS = 5;
const char* const PATTERN = "WIRUS?.PAK";
const char* const PATTERN_GREP = "^WIRUS[^.\t]\\.PAK\t";
const char* const KEYWORD = "THESIS";

uint8_t dialog_area[800];
uint8_t work_area[800];

// Keys for the list, and marks that take the time between two points of the script.
struct Step {
    int16_t code;
    std::function<void()> action;
};
std::deque<Step> script;

int16_t scripted_key() {
    while (!script.empty() && script.front().action) {
        auto action = std::move(script.front().action);
        script.pop_front();
        action();
    }
    if (script.empty()) {
        std::fprintf(stderr, "the key script ran dry\n");
        std::exit(1);
    }
    int16_t code = script.front().code;
    script.pop_front();
    return code;
}

void key(int16_t code) {
    script.push_back({code, {}});
}
void scan(uint8_t code, int times = 1) {
    for (int i = 0; i < times; ++i) {
        key(0);
        key(code);
    }
}

Clock::time_point mark_time;
double marked_ms = 0;
long marked_reads = 0;

long read_syscalls() {
    std::ifstream io("/proc/self/io");
    std::string name;
    long value = 0;
    while (io >> name >> value) {
        if (name == "syscr:") {
            return value;
        }
    }
    return -1;
}

void start_mark() {
    script.push_back({0, [] {
                          marked_reads = read_syscalls();
                          mark_time = Clock::now();
                      }});
}
void end_mark() {
    script.push_back(
        {0, [] {
             marked_ms =
                 std::chrono::duration<double, std::milli>(Clock::now() - mark_time).count();
             marked_reads = read_syscalls() - marked_reads;
         }});
}

void set_path(char* target, const std::string& text) {
    std::snprintf(target, PATH_TEXT_SIZE, "%s", text.c_str());
}

void open_session(const std::string& dir) {
    set_path(program_dir, dir);
    set_path(disks_path, dir + "QM_DISKS.DAT");
    set_path(files_path, dir + "QM_FILES.DAT");
    video_open_headless();
    settings = DEFAULT_SETTINGS;
    settings.mouse_active = 0;
    std::memcpy(ui_attr, UI_ATTR_COLOUR, sizeof UI_ATTR_COLOUR);
    dialog_save_area = dialog_area;
    work_save_area = work_area;
    key_source = scripted_key;
}

double best_of(const std::function<double()>& run) {
    std::vector<double> times;
    for (int i = 0; i < RUNS; ++i) {
        times.push_back(run());
    }
    return *std::min_element(times.begin(), times.end());
}

double time_ms(const std::function<void()>& work) {
    auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double sequential_read_ms(const std::string& path) {
    return time_ms([&] {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        std::vector<char> buffer(65536);
        std::setvbuf(file, nullptr, _IONBF, 0);
        size_t total = 0;
        for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;) {
            total += got;
        }
        std::fclose(file);
        if (total == 0) {
            std::fprintf(stderr, "empty catalogue\n");
        }
    });
}

// The count goes to a file: with its output on /dev/null GNU grep stops at the first match.
double grep_ms(const std::string& dump, const std::string& expression, bool extended) {
    std::string command = std::string("grep -c ") + (extended ? "-E '" : "-F '") + expression +
                          "' '" + dump + "' >'" + dump + ".count'";
    return time_ms([&] {
        if (std::system(command.c_str()) == -1) {
            std::fprintf(stderr, "cannot run grep\n");
        }
    });
}

struct Row {
    const char* what;
    double ms;
    long reads;
    double floor_ms;
    double grep_ms;
};

void print_row(const Row& row) {
    std::printf("%-44s %9.2f ms %7ld reads | floor %7.2f ms (x%5.2f) | grep -c %7.2f ms %s\n",
                row.what, row.ms, row.reads, row.floor_ms, row.ms / row.floor_ms, row.grep_ms,
                row.ms < row.grep_ms ? "faster" : "SLOWER");
}

// Runs a list opened by `open` with the keys `prepare` pushes before the marked ones.
double marked_run(const std::function<void()>& prepare, const std::function<void()>& marked,
                  const std::function<void()>& open) {
    script.clear();
    prepare();
    start_mark();
    marked();
    end_mark();
    key(27);
    open();
    return marked_ms;
}

// Opens a list and leaves it at once: the opening load and the first page.
double timed_open(const std::function<void()>& open) {
    script.clear();
    key(27);
    long before = read_syscalls();
    double ms = time_ms(open);
    marked_reads = read_syscalls() - before;
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    std::string dir =
        argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "tamsolin-bench").string();
    if (dir.back() != '/') {
        dir += '/';
    }
    std::filesystem::create_directories(dir);
    std::string dump = dir + "files.txt";
    if (!std::filesystem::exists(dir + "QM_FILES.DAT") || !std::filesystem::exists(dump)) {
        std::printf("generating 10000 disks and 1000000 file records in %s\n", dir.c_str());
        if (!generate_catalogue(dir, CatalogueShape{}, dump)) {
            std::fprintf(stderr, "cannot write the catalogue\n");
            return 1;
        }
    }
    open_session(dir);
    std::string files = dir + "QM_FILES.DAT";

    auto show_all = [] { show_all_files(); };
    auto by_pattern = [] { show_file_list(FILES_BY_PATTERN, PATTERN, FOUND_FILES_CAPACITY); };
    auto by_keyword = [] { show_file_list(FILES_BY_KEYWORD, KEYWORD, FOUND_FILES_CAPACITY); };
    auto nothing = [] {};
    std::vector<Row> rows;
    auto add = [&](const char* what, const std::function<double()>& run, const char* grep_for,
                   bool extended) {
        double ms = best_of(run);
        long reads = marked_reads;
        double floor = best_of([&] { return sequential_read_ms(files); });
        double grep = best_of([&] { return grep_ms(dump, grep_for, extended); });
        rows.push_back({what, ms, reads, floor, grep});
        print_row(rows.back());
    };

    add(
        "Find files by pattern (open)", [&] { return timed_open(by_pattern); }, PATTERN_GREP, true);
    add(
        "Find files by keyword (open)", [&] { return timed_open(by_keyword); }, KEYWORD, false);
    add(
        "Show all, End",
        [&] {
            return marked_run(
                nothing, [] { scan(SCAN_END); }, show_all);
        },
        KEYWORD, false);
    add(
        "Show all, End, Home",
        [&] { return marked_run([] { scan(SCAN_END); }, [] { scan(SCAN_HOME); }, show_all); },
        KEYWORD, false);
    add(
        "Show all, one Down at the buffer's end",
        [&] { return marked_run([] { scan(SCAN_DOWN, 249); }, [] { scan(SCAN_DOWN); }, show_all); },
        KEYWORD, false);
    add(
        "Show all, one PgDn at the buffer's end",
        [&] { return marked_run([] { scan(SCAN_PGDN, 13); }, [] { scan(SCAN_PGDN); }, show_all); },
        KEYWORD, false);
    add(
        "Pattern list, End (backward search)",
        [&] {
            return marked_run(
                nothing, [] { scan(SCAN_END); }, by_pattern);
        },
        PATTERN_GREP, true);
    std::string report = dir + "all.lst";
    add(
        "File report of every file to a list file",
        [&] {
            long before = read_syscalls();
            double ms = time_ms([&] {
                int handle = -1;
                dos_create(report.c_str(), ATTR_ARCHIVE, handle);
                write_file_report(handle, FILES_ALL, "");
            });
            marked_reads = read_syscalls() - before;
            return ms;
        },
        KEYWORD, false);

    size_t buffer_bytes = static_cast<size_t>(250) * sizeof(FileListEntry);
    std::printf("file list rows: 250 x %zu bytes = %zu (limit %zu)\n", sizeof(FileListEntry),
                buffer_bytes, MAX_LIST_BUFFER_BYTES);
    bool all_fast = true;
    for (const Row& row : rows) {
        all_fast = all_fast && row.ms <= 2 * row.floor_ms && row.ms < row.grep_ms;
    }
    std::printf("%s\n", all_fast ? "every operation within 2x the floor and faster than grep -c"
                                 : "some operation misses its target");
    video_close_headless();
    return 0;
}
