// How packed diskettes walk against the plain image they hold: a 1.44 MB image with 300
// files in 10 folders, walked as the directory scan does, raw and as gzip, xz, zip and 7z
// files. The first walk of a packed one loads it; the goal is that every later walk takes
// no more than twice the raw walk. Run with `build/bench/packed_image_bench`.
#include "drive_walk.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int FOLDERS = 10;
constexpr int FILES_PER_FOLDER = 30;
constexpr int WALKS = 200;
constexpr double GOAL_RATIO = 2.0;

template <typename Work>
double seconds_of(Work work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

// The first walk of the file in drive A:, and the mean of the walks after it, in seconds.
struct Walks {
    double first;
    double later;
    long files;
};

Walks walks_of(const std::string& path) {
    ::setenv("TAMSOLIN_DRIVE_A", path.c_str(), 1);
    Walks walks{};
    walks.first = seconds_of([&] { walks.files = walk_files("A:"); });
    walks.later = seconds_of([] {
                      for (int i = 0; i < WALKS; ++i) {
                          walk_files("A:");
                      }
                  }) /
                  WALKS;
    return walks;
}

} // namespace

int main() {
    namespace fs = std::filesystem;
    fs::path base =
        fs::temp_directory_path() / ("packed_image_bench_" + std::to_string(::getpid()));
    fs::create_directories(base);
    std::string dir = base.string() + "/";
    run("mkfs.fat -C " + dir + "disk.img 1440 >/dev/null");
    run("head -c 3000 /dev/urandom > " + dir + "file.bin");
    for (int folder = 0; folder < FOLDERS; ++folder) {
        std::string name = "::/DIR" + std::to_string(folder);
        run("MTOOLS_SKIP_CHECK=1 mmd -i " + dir + "disk.img " + name);
        for (int file = 0; file < FILES_PER_FOLDER; ++file) {
            run("MTOOLS_SKIP_CHECK=1 mcopy -i " + dir + "disk.img " + dir + "file.bin " + name +
                "/F" + std::to_string(file) + ".BIN");
        }
    }
    run("cd " + dir + " && gzip -k disk.img && xz -k disk.img && zip -q disk.zip disk.img && " +
        "7z a -bd disk.7z disk.img >/dev/null");

    Walks raw = walks_of(dir + "disk.img");
    std::printf("%-12s %ld files, %8.3f ms a walk\n", "raw", raw.files, raw.later * 1000);
    bool ok = true;
    for (const char* packed : {"disk.img.gz", "disk.img.xz", "disk.zip", "disk.7z"}) {
        Walks walks = walks_of(dir + packed);
        double ratio = walks.later / raw.later;
        ok = ok && ratio <= GOAL_RATIO && walks.files == raw.files;
        std::printf(
            "%-12s first walk %8.3f ms, later %8.3f ms a walk, %.2f x raw (goal %.0f x) %s\n",
            packed, walks.first * 1000, walks.later * 1000, ratio, GOAL_RATIO,
            ratio <= GOAL_RATIO ? "ok" : "TOO SLOW");
    }
    fs::remove_all(base);
    return ok ? 0 : 1;
}
