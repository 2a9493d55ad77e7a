// How long a walk of a host-folder diskette takes when its names are long: 20,000 long
// names in one folder, and 2,000 long-named subfolders with a file each. The goal is
// under 2 seconds for each. Run with `build/bench/host_folder_bench`.
#include "drive_walk.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int FILES_IN_ONE_FOLDER = 20000;
constexpr int LONG_NAMED_FOLDERS = 2000;
constexpr double GOAL_SECONDS = 2.0;

void measure(const char* what, const std::string& root) {
    ::setenv("TAMSOLIN_DRIVE_A", root.c_str(), 1);
    auto start = std::chrono::steady_clock::now();
    long files = walk_files("A:");
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-40s %6ld files  %6.2f s  (goal %.1f s) %s\n", what, files, seconds, GOAL_SECONDS,
                seconds <= GOAL_SECONDS ? "ok" : "TOO SLOW");
}

} // namespace

int main() {
    namespace fs = std::filesystem;
    fs::path base = fs::temp_directory_path() / ("host_folder_bench_" + std::to_string(::getpid()));
    fs::path flat = base / "flat";
    fs::path nested = base / "nested";
    fs::create_directories(flat);
    fs::create_directories(nested);
    for (int i = 0; i < FILES_IN_ONE_FOLDER; ++i) {
        std::ofstream(flat / ("A rather long file name number " + std::to_string(i) + ".text"));
    }
    for (int i = 0; i < LONG_NAMED_FOLDERS; ++i) {
        fs::path folder = nested / ("A rather long folder name number " + std::to_string(i));
        fs::create_directory(folder);
        std::ofstream(folder / "file.txt");
    }
    measure("20,000 long names in one folder", flat.string());
    measure("2,000 long-named subfolders", nested.string());
    fs::remove_all(base);
    return 0;
}
