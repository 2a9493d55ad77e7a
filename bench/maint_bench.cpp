// Times Optimize and the on-disk sort on a large generated catalogue (10 000 disks
// registered in random order, 1 000 000 file records), headless, through the code the
// command runs. Beside each median: the median of its peer measured in the same run, and
// PASS or MISS for its goal against the peer:
// - sorting QM_FILES.DAT against GNU `sort --stable` of the same records as fixed-width text
//   lines keyed by the disk ID (goal: at most 1.2 times), with the peak resident memory of
//   the sorting process (goal: under 64 MB);
// - Optimize of the three files against `cp` of them (goal: at most twice).
// Our results are committed to the medium before they replace the files; the peers' are not.
//
// maint_bench [DIR]   DIR keeps the catalogue between runs (made when missing).
#include "bench_session.h"
#include "catalogue_generator.h"
#include "child_work.h"

#include "maint/optimize.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/video.h"
#include "tui/screen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int RUNS = 3;
constexpr double GOAL_FACTOR = 2.0;
constexpr double SORT_GOAL_FACTOR = 1.2; // GNU sort uses every core: so does ours
constexpr long PEAK_MEMORY_GOAL_KB = 64 * 1024;
const char* const DATABASE_FILES[] = {"QM_PROGS.DAT", "QM_DISKS.DAT", "QM_FILES.DAT"};

void restore_files(const std::string& pristine, const std::string& dir) {
    for (const char* name : DATABASE_FILES) {
        fs::copy_file(pristine + name, dir + name, fs::copy_options::overwrite_existing);
    }
}

void report(const char* what, double ms, const char* peer, double peer_ms, double factor) {
    bool pass = ms <= factor * peer_ms;
    std::printf("%-34s %9.0f ms   %-26s %9.0f ms   %5.2fx  %s\n", what, ms, peer, peer_ms,
                ms / peer_ms, pass ? "PASS" : "MISS");
}

} // namespace

int main(int argc, char** argv) {
    std::string base =
        argc > 1 ? argv[1] : (fs::temp_directory_path() / "tamsolin-maint-bench").string();
    std::string pristine = base + "/pristine/";
    std::string dir = base + "/work/";
    std::string peer_dir = base + "/peer/";
    for (const std::string& folder : {pristine, dir, peer_dir}) {
        fs::create_directories(folder);
    }
    if (!fs::exists(pristine + "QM_FILES.DAT")) {
        CatalogueShape shape;
        shape.disks_in_random_order = true;
        std::printf("making the catalogue in %s ...\n", pristine.c_str());
        if (!generate_catalogue(pristine, shape) ||
            !write_text_lines(pristine + "QM_FILES.DAT", pristine + "files.txt")) {
            std::fprintf(stderr, "cannot write the catalogue\n");
            return 1;
        }
        write_program_menu(pristine);
    }
    std::printf(
        "build type %s, QM_FILES.DAT %.1f MB, %ju records\n", TAMSOLIN_BUILD_TYPE,
        static_cast<double>(fs::file_size(pristine + "QM_FILES.DAT")) / 1e6,
        static_cast<uintmax_t>(fs::file_size(pristine + "QM_FILES.DAT") / FILE_RECORD_SIZE));
    open_bench_session(dir);

    std::vector<double> sort_ms, gnu_ms, optimize_ms, cp_ms;
    long peak_kb = 0;
    for (int run = 0; run < RUNS; ++run) {
        restore_files(pristine, dir);
        ChildRun sorted = in_child([&] {
            if (!sort_file(dir.c_str(), "QM_FILES.DAT", FILE_RECORD_SIZE, FILE_DISK_ID,
                           UINT64_MAX)) {
                _exit(1);
            }
        });
        sort_ms.push_back(sorted.ms);
        peak_kb = std::max(peak_kb, sorted.peak_kb);
        gnu_ms.push_back(in_child([&] {
                             run_command("LC_ALL=C sort --stable -k1,1 '" + pristine +
                                         "files.txt' -o '" + peer_dir + "files.txt'");
                         }).ms);

        restore_files(pristine, dir);
        optimize_ms.push_back(in_child([&] {
                                  // The completion message, then No at the question.
                                  for (int key = 0; key < 2; ++key) {
                                      headless_push_pause();
                                      headless_push_key(KEY_ENTER);
                                  }
                                  optimize_database();
                              }).ms);
        cp_ms.push_back(in_child([&] {
                            std::string command = "cp";
                            for (const char* name : DATABASE_FILES) {
                                command += " '" + pristine + name + "'";
                            }
                            run_command(command + " '" + peer_dir + "'");
                        }).ms);
    }
    report("sort QM_FILES.DAT", median(sort_ms), "GNU sort --stable", median(gnu_ms),
           SORT_GOAL_FACTOR);
    std::printf("%-34s %9ld KB   goal under %ld KB           %s\n", "  peak resident memory",
                peak_kb, PEAK_MEMORY_GOAL_KB, peak_kb < PEAK_MEMORY_GOAL_KB ? "PASS" : "MISS");
    report("Optimize (three files)", median(optimize_ms), "cp of the three files", median(cp_ms),
           GOAL_FACTOR);
    return 0;
}
