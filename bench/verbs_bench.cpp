// Times the command-line verbs against their peers, in the same run:
//   - `tamsolin register --first-id` over 500 1.44 MB images made by mkfs.fat and mtools,
//     against `mdir -/ -a` over the same 500 images (target: registering is faster);
//   - `tamsolin status` over the 500 registered, unchanged images against `stat` of each
//     (target: within 1.2x), and `tamsolin update --all` over them against that status
//     (target: within 1.2x): an unchanged image is known by its size, times and first
//     sectors, its whole content hashed only when its times differ;
//   - `tamsolin files` of the generated 1 000 000-record catalogue to /dev/null, in each
//     format, against the file report of every file written to /dev/null (target: the
//     text list within twice the report's time).
//
// verbs_bench [DIR]   DIR keeps the generated catalogue between runs (made when missing).
#include "bench_session.h"
#include "catalogue_generator.h"

#include "browse/reports.h"
#include "platform/disk/dos/dos_files.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int IMAGES = 500;
constexpr int REGISTER_RUNS = 3;
constexpr int LIST_RUNS = 5;
constexpr int UPKEEP_RUNS = 5;
constexpr double UPKEEP_FACTOR = 1.2;

double time_ms(const std::function<void()>& work) {
    auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool shell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// Fresh images for one run: one mkfs.fat, then per image a copy and one mcopy call that
// puts a few files and a folder on it, four images at a time.
bool make_images(const std::string& dir) {
    std::string script = "set -e; rm -rf " + in_quotes(dir) + "; mkdir -p " + in_quotes(dir) +
                         "; cd " + in_quotes(dir) +
                         "; mkfs.fat -C -n BENCH base.img 1440 >/dev/null"
                         "; mkdir -p tree/GAMES/SAVES; for f in A.TXT B.EXE C.DOC; do "
                         "head -c 3000 /dev/urandom >tree/$f; done; echo x >tree/GAMES/G.EXE"
                         "; echo y >tree/GAMES/SAVES/S1.SAV"
                         "; seq 1 " +
                         std::to_string(IMAGES) +
                         " | xargs -P 4 -I{} sh -c 'f=$(printf i%03d.img {}); cp base.img $f "
                         "&& mcopy -s -m -i $f tree/* ::/'; rm base.img";
    return shell("MTOOLS_SKIP_CHECK=1 sh -c " + in_quotes(script));
}

const char* verdict(bool met) {
    return met ? "PASS" : "MISS";
}

} // namespace

int main(int argc, char** argv) {
    std::string dir = bench_folder(argc, argv, "tamsolin-bench");
    std::filesystem::create_directories(dir);
#ifndef __OPTIMIZE__
    std::printf("NOT OPTIMISED: the figures mean little\n");
#endif
    std::string binary = TAMSOLIN_BINARY;
    std::string images = dir + "verb-images/";
    std::string home = dir + "verb-home/";
    std::vector<double> register_times;
    std::vector<double> mdir_times;
    for (int run = 0; run < REGISTER_RUNS; ++run) {
        // Written out before the timing: a commit of the catalogue must not wait for them.
        fresh_catalogue(home);
        if (!make_images(images) || !shell("sync")) {
            std::fprintf(stderr, "cannot make the images\n");
            return 1;
        }
        // Each run registers fresh images, markers written, into an empty catalogue.
        register_times.push_back(time_ms([&] {
            shell("cd " + in_quotes(images) + " && TAMSOLIN_HOME=" + in_quotes(home) + " " +
                  in_quotes(binary) + " register --first-id T001 i*.img 2>/dev/null");
        }));
        mdir_times.push_back(time_ms([&] {
            shell("cd " + in_quotes(images) +
                  " && for f in i*.img; do MTOOLS_SKIP_CHECK=1 mdir -/ "
                  "-a -i \"$f\" :: >/dev/null; done");
        }));
    }
    std::ifstream disks(home + "QM_DISKS.DAT", std::ios::binary | std::ios::ate);
    long registered = static_cast<long>(disks.tellg()) / static_cast<long>(DISK_RECORD_SIZE);
    double register_ms = median(register_times);
    double mdir_ms = median(mdir_times);
    std::printf("register --first-id, %d images (%ld registered): %9.1f ms\n", IMAGES, registered,
                register_ms);
    std::printf("mdir -/ -a over the same images:                %9.1f ms   faster: %s\n", mdir_ms,
                verdict(register_ms < mdir_ms && registered == IMAGES));

    // The images of the last run stay registered and unchanged.
    std::string verb = "cd " + in_quotes(images) + " && TAMSOLIN_HOME=" + in_quotes(home) + " " +
                       in_quotes(binary);
    std::vector<double> stat_times;
    std::vector<double> status_times;
    std::vector<double> update_times;
    for (int run = 0; run < UPKEEP_RUNS; ++run) {
        stat_times.push_back(time_ms([&] {
            shell("cd " + in_quotes(images) +
                  " && for f in i*.img; do stat \"$f\"; done >/dev/null");
        }));
        status_times.push_back(time_ms([&] { shell(verb + " status >/dev/null"); }));
        update_times.push_back(time_ms([&] { shell(verb + " update --all 2>/dev/null"); }));
    }
    double stat_ms = median(stat_times);
    double status_ms = median(status_times);
    double update_ms = median(update_times);
    bool status_within = status_ms <= UPKEEP_FACTOR * stat_ms;
    bool update_within = update_ms <= UPKEEP_FACTOR * status_ms;
    std::printf("stat of each of the %d images:                %9.1f ms\n", IMAGES, stat_ms);
    std::printf("status over them, all unchanged:                %9.1f ms   %.2fx  <=1.2x: %s\n",
                status_ms, status_ms / stat_ms, verdict(status_within));
    std::printf("update --all over them:                         %9.1f ms   %.2fx  <=1.2x: %s\n",
                update_ms, update_ms / status_ms, verdict(update_within));

    if (!std::filesystem::exists(dir + "QM_FILES.DAT")) {
        std::printf("generating 10000 disks and 1000000 file records in %s\n", dir.c_str());
        if (!generate_catalogue(dir, CatalogueShape{}, "")) {
            std::fprintf(stderr, "cannot write the catalogue\n");
            return 1;
        }
        std::ofstream(dir + "QM_PROGS.DAT", std::ios::app);
    }
    open_bench_session(dir);
    std::vector<double> report_times;
    for (int run = 0; run < LIST_RUNS; ++run) {
        report_times.push_back(time_ms([] {
            int handle = -1;
            dos_create("/dev/null", ATTR_ARCHIVE, handle);
            write_file_report(handle, FileListMode::ALL, "");
        }));
    }
    double report_ms = median(report_times);
    std::printf("file report of every file to /dev/null:         %9.1f ms\n", report_ms);
    int missed = register_ms < mdir_ms && registered == IMAGES ? 0 : 1;
    missed += (status_within ? 0 : 1) + (update_within ? 0 : 1);
    for (const char* format : {"text", "csv", "json"}) {
        std::vector<double> times;
        for (int run = 0; run < LIST_RUNS; ++run) {
            times.push_back(time_ms([&] {
                shell("TAMSOLIN_HOME=" + in_quotes(dir) + " " + in_quotes(binary) +
                      " files --format " + format + " >/dev/null");
            }));
        }
        double ms = median(times);
        bool within = ms <= 2 * report_ms;
        std::printf("files --format %-4s to /dev/null:               %9.1f ms   %.2fx%s\n", format,
                    ms, ms / report_ms,
                    std::string(format) == "text" ? (within ? "  <=2x: PASS" : "  <=2x: MISS")
                                                  : "");
        missed += std::string(format) == "text" && !within ? 1 : 0;
    }
    std::printf(missed == 0 ? "every target met\n" : "%d target(s) missed\n", missed);
    video_close_headless();
    return 0;
}
