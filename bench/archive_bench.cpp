// What indexing the archive members costs a registration run: 500 1.44 MB images (made by
// mkfs.fat and mcopy), each holding a zip, an arj and an lha archive and a plain file,
// registered into a fresh catalogue by one `register --first-id` run without and with
// `--archives`, beside `unzip -Z` and `arj l` over the same zip and arj archives (one call
// per archive, as a script would list them; `lha` here is jlha, a Java program whose
// start-up of some 100 ms a call would hide the rest). The goal: the run with the index
// within 1.5x the run without it plus the listing. Run with `build/bench/archive_bench [DIR]`.
#include "bench_session.h"

#include "catalog/archive_index.h"
#include "catalog/records.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int IMAGES = 500;
constexpr int ARCHIVE_SETS = 20; // distinct archive contents; the images share them in turn
constexpr int MEMBERS_PER_ARCHIVE = 12;
constexpr int RUNS = 3;
constexpr double GOAL_FACTOR = 1.5;

bool shell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

double time_ms(const std::function<void()>& work) {
    auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Per set, a folder of members (text that packs well, random bytes that do not, one in a
// subfolder) packed as GAMES.ZIP, TOOLS.ARJ and DOCS.LZH; per image a fresh FAT12 volume
// of its own serial with one set's three archives and a plain file, four images at a time.
bool make_images(const std::string& dir) {
    std::string script =
        "set -e; rm -rf " + in_quotes(dir) + "; mkdir -p " + in_quotes(dir) + "; cd " +
        in_quotes(dir) + "; for s in $(seq 0 " + std::to_string(ARCHIVE_SETS - 1) +
        "); do mkdir -p set$s/m/SUB; cd set$s/m; for f in $(seq 1 " +
        std::to_string(MEMBERS_PER_ARCHIVE - 1) +
        "); do if [ $((f % 2)) = 0 ]; then head -c $((f * 700 + s)) /dev/urandom >F$f.BIN; "
        "else seq 1 $((f * 300 + s)) >F$f.TXT; fi; done; seq 1 $s >SUB/NOTE.TXT"
        "; zip -q -X -r ../GAMES.ZIP .; arj a -y -r ../TOOLS.ARJ >/dev/null"
        "; lha aq2 ../DOCS.LZH F* SUB/NOTE.TXT; cd ../..; done"
        "; echo plain >READ.ME; seq 1 " +
        std::to_string(IMAGES) +
        " | xargs -P 4 -I{} sh -c 'f=$(printf i%03d.img {}); s=set$(({} % " +
        std::to_string(ARCHIVE_SETS) +
        ")); mkfs.fat -C -i $(printf %08x {}) -n BENCH $f 1440 >/dev/null && mcopy -m -i $f "
        "READ.ME $s/GAMES.ZIP $s/TOOLS.ARJ $s/DOCS.LZH ::/'";
    return shell("MTOOLS_SKIP_CHECK=1 sh -c " + in_quotes(script) + " && sync");
}

long registered_disks(const std::string& home) {
    std::error_code error;
    auto size = fs::file_size(home + "QM_DISKS.DAT", error);
    return error ? 0 : static_cast<long>(size / DISK_RECORD_SIZE);
}

// The listing a script would make of every archive on the images: one call per archive.
std::string listing_command(const std::string& dir) {
    return "cd " + in_quotes(dir) + " && for i in $(seq 1 " + std::to_string(IMAGES) +
           "); do s=set$((i % " + std::to_string(ARCHIVE_SETS) +
           ")); unzip -Z $s/GAMES.ZIP && arj l $s/TOOLS.ARJ || exit 1; done >/dev/null";
}

} // namespace

int main(int argc, char** argv) {
    std::string dir = bench_folder(argc, argv, "tamsolin-archive-bench");
#ifndef __OPTIMIZE__
    std::printf("NOT OPTIMISED: the figures mean little\n");
#endif
    std::string binary = TAMSOLIN_BINARY;
    std::string images = dir + "images/";
    std::string home = dir + "home/";
    if (!make_images(images)) {
        std::fprintf(stderr, "cannot make the images\n");
        return 1;
    }
    // No marker written, so every run meets the same images; each run a fresh catalogue.
    auto register_run = [&](const char* extra) {
        fresh_catalogue(home);
        shell("sync");
        return time_ms([&] {
            shell("cd " + in_quotes(images) + " && TAMSOLIN_HOME=" + in_quotes(home) + " " +
                  in_quotes(binary) + " register --no-marker " + extra +
                  "--first-id T001 i*.img 2>/dev/null");
        });
    };
    std::vector<double> plain, indexed, listing;
    long plain_disks = 0;
    long indexed_disks = 0;
    for (int run = 0; run < RUNS; ++run) {
        plain.push_back(register_run(""));
        plain_disks = registered_disks(home);
        indexed.push_back(register_run("--archives "));
        indexed_disks = registered_disks(home);
        bool listed = true;
        listing.push_back(time_ms([&] { listed = shell(listing_command(images)); }));
        if (!listed) {
            std::fprintf(stderr, "the archivers could not list the archives\n");
            return 1;
        }
    }
    // The last indexed run's catalogue: every image's three archives have an entry.
    set_program_paths(home);
    size_t archives = 0;
    for_each_indexed_archive([](const uint8_t*) { return true; },
                             [&](const uint8_t*, const ArchiveContents&) { ++archives; });
    double plain_ms = median(plain);
    double indexed_ms = median(indexed);
    double listing_ms = median(listing);
    double peer_ms = plain_ms + listing_ms;
    bool complete =
        plain_disks == IMAGES && indexed_disks == IMAGES && archives == size_t{3} * IMAGES;
    bool met = complete && indexed_ms <= GOAL_FACTOR * peer_ms;
    std::printf("build type %s, medians of %d runs\n", TAMSOLIN_BUILD_TYPE, RUNS);
    std::printf("register, %d images (%ld registered):             %9.1f ms\n", IMAGES, plain_disks,
                plain_ms);
    std::printf("unzip -Z and arj l over their %d zips and arjs:  %9.1f ms\n", 2 * IMAGES,
                listing_ms);
    std::printf("register --archives (%ld registered, %zu indexed): %9.1f ms   %.2fx  <=1.5x: %s\n",
                indexed_disks, archives, indexed_ms, indexed_ms / peer_ms, met ? "PASS" : "MISS");
    std::printf("--archives against register without it:            %9.2fx\n",
                indexed_ms / plain_ms);
    return 0;
}
