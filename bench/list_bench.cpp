// Times the list operations on a large generated catalogue (10 000 disks, 1 000 000 file
// records) through the code the lists run, headless. Beside each median: the median of a
// sequential read of QM_FILES.DAT (the I/O floor) and of `grep -c` over a text dump of the
// same records, both measured in the same run, the read system calls the operation made,
// and PASS or MISS for its two targets: at most twice the floor, and faster than grep. Then
// the closer goals of the keyword search (1.5 times the floor) and the file report (1.5
// times reading the catalogue and writing the report's bytes). Last the search verb,
// `files --contains` and `files --glob`, run as a script runs it on the same records with
// long names, against the sequential read of the record file and the side file, and
// `files --in-archives --contains` on the same records with 2 000 000 archive members
// indexed, against the sequential read of the record file and the member index.
//
// list_bench [DIR]   DIR keeps the catalogue between runs (made when missing).
#include "bench_session.h"
#include "catalogue_generator.h"

#include "browse/browse_commands.h"
#include "browse/file_list.h"
#include "browse/file_rows.h"
#include "browse/list_browser.h"
#include "browse/reports.h"
#include "catalog/data_paths.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/terminal/clock.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/video.h"
#include "settings/drives.h"
#include "settings/settings.h"
#include "tui/quit_request.h"
#include "tui/screen.h"
#include "tui/window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int RUNS = 7;
const char* const PATTERN = "WIRUS?.PAK";
const char* const PATTERN_GREP = "^WIRUS[^.\t]\\.PAK\t";
const char* const KEYWORD = "THESIS";
const char* const KEYWORD_ROW = "Find files by keyword (open)";
const char* const REPORT_ROW = "File report of every file to a list file";
// The search verb's two name searches; each finds one name in about 56 of the catalogue.
const char* const CONTAINS_TEXT = "irus";
const char* const CONTAINS_GREP = "^[^\t]*[Ii][Rr][Uu][Ss]";
const char* const GLOB_PATTERN = "*irus?.pak";
const char* const GLOB_GREP = "^[^\t]*[Ii][Rr][Uu][Ss][^\t]\\.[Pp][Aa][Kk]\t";
// The search verb runs on the same records with a time and attributes for every file and
// long names for 300 of every thousand, kept in the side file it reads beside QM_FILES.DAT.
constexpr uint32_t LONG_NAMES_PER_MILLE = 300;
const char* const NAMED_FOLDER = "named/";
const char* const VERB_SIDE_FILE = "QM_NAMES.DAT";
// The same records again, every archive file with members in the index, about 2 000 000.
constexpr uint32_t MEMBERS_PER_ARCHIVE = 15;
const char* const INDEXED_FOLDER = "indexed/";
const char* const MEMBERS_SIDE_FILE_NAME = "QM_MEMBERS.DAT";
constexpr double CLOSE_FACTOR = 1.5;

// Keys for the list, each typed when the list waits for it.
void key(Key typed, int times = 1) {
    for (int i = 0; i < times; ++i) {
        headless_push_pause();
        headless_push_key(typed);
    }
}

// Marks in the key script that take the time between two points.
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
    headless_push_action([] {
        marked_reads = read_syscalls();
        mark_time = Clock::now();
    });
}
void end_mark() {
    headless_push_action([] {
        marked_ms = std::chrono::duration<double, std::milli>(Clock::now() - mark_time).count();
        marked_reads = read_syscalls() - marked_reads;
    });
}

double time_ms(const std::function<void()>& work) {
    auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double sequential_read_ms(const std::vector<std::string>& paths) {
    return time_ms([&] {
        std::vector<char> buffer(65536);
        size_t total = 0;
        for (const std::string& path : paths) {
            std::FILE* file = std::fopen(path.c_str(), "rb");
            std::setvbuf(file, nullptr, _IONBF, 0);
            for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;) {
                total += got;
            }
            std::fclose(file);
        }
        if (total == 0) {
            std::fprintf(stderr, "empty catalogue\n");
        }
    });
}

// `tamsolin` with the arguments on the catalogue in `home`, its output to /dev/null.
double verb_ms(const std::string& home, const std::vector<std::string>& arguments) {
    std::vector<std::string> words{TAMSOLIN_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    setenv("TAMSOLIN_HOME", home.c_str(), 1);
    return time_ms([&] {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        int status = 0;
        if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0 ||
            waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "%s did not run to its end\n", argv[0]);
            std::exit(1);
        }
        posix_spawn_file_actions_destroy(&actions);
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

bool within_floor(const Row& row) {
    return row.ms <= 2 * row.floor_ms;
}
bool beats_grep(const Row& row) {
    return row.ms < row.grep_ms;
}

const char* verdict(bool met) {
    return met ? "PASS" : "MISS";
}

void print_head() {
    std::printf("%-42s %9s %7s | %9s %6s %5s | %9s %5s\n", "operation (median of runs)", "ms",
                "reads", "floor ms", "ratio", "<=2x", "grep ms", "<grep");
}

void print_row(const Row& row) {
    std::printf("%-42s %9.2f %7ld | %9.2f %6.2f %5s | %9.2f %5s\n", row.what, row.ms, row.reads,
                row.floor_ms, row.ms / row.floor_ms, verdict(within_floor(row)), row.grep_ms,
                verdict(beats_grep(row)));
}

// Runs a list on the key script; a script that runs dry ends the benchmark.
void run_list(const std::function<void()>& open) {
    try {
        open();
    } catch (const KeyQueueExhausted&) {
        std::fprintf(stderr, "the key script ran dry\n");
        std::exit(1);
    }
}

// Runs a list opened by `open` with the keys `prepare` pushes before the marked ones.
double marked_run(const std::function<void()>& prepare, const std::function<void()>& marked,
                  const std::function<void()>& open) {
    headless_clear_keys();
    prepare();
    start_mark();
    marked();
    end_mark();
    key(KEY_ESC);
    run_list(open);
    return marked_ms;
}

// Opens a list and leaves it at once: the opening load and the first page.
double timed_open(const std::function<void()>& open) {
    headless_clear_keys();
    key(KEY_ESC);
    long before = read_syscalls();
    double ms = time_ms([&] { run_list(open); });
    marked_reads = read_syscalls() - before;
    return ms;
}

// Reads the catalogue and writes `bytes` to a new file, 64 KB a call and in step with the
// reads as a report's writes are: the I/O a report of that size cannot do without.
double read_write_ms(const std::string& catalogue, const std::string& target, size_t bytes) {
    constexpr size_t PIECE = 65536;
    size_t reads_due = std::filesystem::file_size(catalogue) / PIECE + 1;
    size_t writes_due = bytes / PIECE;
    std::remove(target.c_str());
    return time_ms([&] {
        std::FILE* in = std::fopen(catalogue.c_str(), "rb");
        std::FILE* out = std::fopen(target.c_str(), "wb");
        std::setvbuf(in, nullptr, _IONBF, 0);
        std::setvbuf(out, nullptr, _IONBF, 0);
        std::vector<char> buffer(PIECE);
        size_t reads = 0;
        size_t writes = 0;
        while (std::fread(buffer.data(), 1, PIECE, in) > 0) {
            ++reads;
            for (; writes < writes_due && writes * reads_due < reads * writes_due; ++writes) {
                std::fwrite(buffer.data(), 1, PIECE, out);
            }
        }
        for (; writes < writes_due; ++writes) {
            std::fwrite(buffer.data(), 1, PIECE, out);
        }
        std::fwrite(buffer.data(), 1, bytes % PIECE, out);
        std::fclose(in);
        std::fclose(out);
    });
}

const char* build_type() {
#ifdef TAMSOLIN_BUILD_TYPE
    return TAMSOLIN_BUILD_TYPE[0] ? TAMSOLIN_BUILD_TYPE : "(none)";
#else
    return "(unknown)";
#endif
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
#ifdef __OPTIMIZE__
    std::printf("build %s, optimised; %d runs of each operation\n", build_type(), RUNS);
#else
    std::printf("build %s, NOT OPTIMISED: the figures mean little; %d runs\n", build_type(), RUNS);
#endif
    std::FILE* programs = std::fopen((dir + "QM_PROGS.DAT").c_str(), "ab"); // the verb needs it
    if (programs) {
        std::fclose(programs);
    }
    open_bench_session(dir);
    std::string files = dir + "QM_FILES.DAT";
    // A catalogue of the verb's own in a folder beside, made when its side file is missing.
    auto verb_catalogue = [&](const char* folder, const char* side_file,
                              const CatalogueShape& shape) {
        std::string home = dir + folder;
        if (std::filesystem::exists(home + side_file)) {
            return true;
        }
        std::filesystem::create_directories(home);
        std::FILE* home_programs = nullptr;
        bool made = generate_catalogue(home, shape) &&
                    (home_programs = std::fopen((home + "QM_PROGS.DAT").c_str(), "ab")) != nullptr;
        if (home_programs) {
            std::fclose(home_programs);
        }
        if (!made) {
            std::fprintf(stderr, "cannot write the catalogue in %s\n", home.c_str());
        }
        return made;
    };
    CatalogueShape named_shape;
    named_shape.long_names_per_mille = LONG_NAMES_PER_MILLE;
    CatalogueShape indexed_shape;
    indexed_shape.members_per_archive = MEMBERS_PER_ARCHIVE;
    if (!verb_catalogue(NAMED_FOLDER, VERB_SIDE_FILE, named_shape) ||
        !verb_catalogue(INDEXED_FOLDER, MEMBERS_SIDE_FILE_NAME, indexed_shape)) {
        return 1;
    }
    std::string named = dir + NAMED_FOLDER;
    std::string indexed = dir + INDEXED_FOLDER;
    const std::vector<std::string> member_reads{indexed + "QM_FILES.DAT",
                                                indexed + MEMBERS_SIDE_FILE_NAME};
    const std::vector<std::string> verb_reads{named + "QM_FILES.DAT", named + VERB_SIDE_FILE};
    uint32_t records = static_cast<uint32_t>(std::filesystem::file_size(files) / FILE_RECORD_SIZE);

    auto show_all = [] { show_all_files(); };
    auto by_pattern = [] {
        show_file_list(FileListMode::BY_PATTERN, PATTERN, FOUND_FILES_CAPACITY);
    };
    auto by_keyword = [] {
        show_file_list(FileListMode::BY_KEYWORD, KEYWORD, FOUND_FILES_CAPACITY);
    };
    auto nothing = [] {};
    std::vector<Row> rows;
    // Each run of the operation is followed by a floor read and a grep, so that all three
    // meet the same state of the machine.
    auto add = [&](const char* what, const std::function<double()>& run, const char* grep_for,
                   bool extended, const std::vector<std::string>& floor_reads) {
        std::vector<double> times;
        std::vector<double> floors;
        std::vector<double> greps;
        for (int i = 0; i < RUNS; ++i) {
            times.push_back(run());
            floors.push_back(sequential_read_ms(floor_reads));
            greps.push_back(grep_ms(dump, grep_for, extended));
        }
        rows.push_back({what, median(times), marked_reads, median(floors), median(greps)});
        print_row(rows.back());
    };

    print_head();
    add("Find files by pattern (open)", [&] { return timed_open(by_pattern); }, PATTERN_GREP, true,
        {files});
    add(KEYWORD_ROW, [&] { return timed_open(by_keyword); }, KEYWORD, false, {files});
    add("Show all, End",
        [&] {
            return marked_run(
                nothing, [] { key(KEY_END); }, show_all);
        },
        KEYWORD, false, {files});
    add("Show all, End, Home",
        [&] { return marked_run([] { key(KEY_END); }, [] { key(KEY_HOME); }, show_all); }, KEYWORD,
        false, {files});
    add("Show all, one Down at the buffer's end",
        [&] { return marked_run([] { key(KEY_DOWN, 249); }, [] { key(KEY_DOWN); }, show_all); },
        KEYWORD, false, {files});
    add("Show all, one PgDn at the buffer's end",
        [&] { return marked_run([] { key(KEY_PGDN, 13); }, [] { key(KEY_PGDN); }, show_all); },
        KEYWORD, false, {files});
    add("Pattern list, End (backward search)",
        [&] {
            return marked_run(
                nothing, [] { key(KEY_END); }, by_pattern);
        },
        PATTERN_GREP, true, {files});
    // Each run writes a new list file; removing the last one is not timed.
    std::string report = dir + "all.lst";
    add(REPORT_ROW,
        [&] {
            std::remove(report.c_str());
            long before = read_syscalls();
            double ms = time_ms([&] {
                int handle = -1;
                dos_create(report.c_str(), ATTR_ARCHIVE, handle);
                write_file_report(handle, FileListMode::ALL, "");
            });
            marked_reads = read_syscalls() - before;
            return ms;
        },
        KEYWORD, false, {files});
    // A process of its own each time, as a script runs it; its reads are not counted here.
    add(
        "files --contains irus (the verb)",
        [&] {
            marked_reads = 0;
            return verb_ms(named, {"files", "--contains", CONTAINS_TEXT});
        },
        CONTAINS_GREP, true, verb_reads);
    add(
        "files --glob '*irus?.pak' (the verb)",
        [&] {
            marked_reads = 0;
            return verb_ms(named, {"files", "--glob", GLOB_PATTERN});
        },
        GLOB_GREP, true, verb_reads);
    add(
        "files --in-archives --contains irus",
        [&] {
            marked_reads = 0;
            return verb_ms(indexed, {"files", "--in-archives", "--contains", CONTAINS_TEXT});
        },
        CONTAINS_GREP, true, member_reads);
    size_t report_bytes = std::filesystem::file_size(report);
    std::vector<double> io_times;
    for (int i = 0; i < RUNS; ++i) {
        io_times.push_back(read_write_ms(files, dir + "io.lst", report_bytes));
    }
    std::remove((dir + "io.lst").c_str());
    std::printf("  (reading the catalogue and writing the report's %zu bytes alone: %.2f ms)\n",
                report_bytes, median(io_times));

    int missed = 0;
    for (const Row& row : rows) {
        missed += (within_floor(row) ? 0 : 1) + (beats_grep(row) ? 0 : 1);
    }
    // The closer goals: the keyword search against the read floor, the report against
    // reading the catalogue and writing its bytes.
    auto close_goal = [&](const char* what, double ms, double floor_ms) {
        bool met = ms <= CLOSE_FACTOR * floor_ms;
        std::printf("%-42s %9.2f ms, floor %9.2f ms, %5.2fx, goal %.1fx: %s\n", what, ms, floor_ms,
                    ms / floor_ms, CLOSE_FACTOR, verdict(met));
        missed += met ? 0 : 1;
    };
    for (const Row& row : rows) {
        if (std::strcmp(row.what, KEYWORD_ROW) == 0) {
            close_goal(row.what, row.ms, row.floor_ms);
        } else if (std::strcmp(row.what, REPORT_ROW) == 0) {
            close_goal(row.what, row.ms, median(io_times));
        }
    }
    long most_reads = 0;
    for (const Row& row : rows) {
        most_reads = std::max(most_reads, row.reads);
    }
    // A pass reads 64 KB at a time: about 490 records a call.
    bool buffered = most_reads * 100 < static_cast<long>(records);
    size_t buffer_bytes = static_cast<size_t>(250) * sizeof(FileListEntry);
    bool buffer_fits = buffer_bytes <= MAX_LIST_BUFFER_BYTES;
    std::printf("file list buffer: 250 rows x %zu bytes = %zu bytes, limit %zu: %s\n",
                sizeof(FileListEntry), buffer_bytes, MAX_LIST_BUFFER_BYTES, verdict(buffer_fits));
    std::printf("buffered reading: at most %ld read calls for %u records: %s\n", most_reads,
                records, verdict(buffered));
    missed += (buffer_fits ? 0 : 1) + (buffered ? 0 : 1);
    if (missed == 0) {
        std::printf("every target met\n");
    } else {
        std::printf("%d target%s missed\n", missed, missed == 1 ? "" : "s");
    }
    video_close_headless();
    return 0;
}
