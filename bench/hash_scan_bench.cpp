// What hashing every file costs a registration run: 500 full 1.44 MB diskette images (made
// by mkfs.fat and mcopy) registered into a fresh catalogue by one `register --first-id` run,
// markers written, once without the hashes and once as the verb runs, reading and hashing
// every file; `mdir -/ -a` over the same images for scale. The goal: the run with hashes
// takes under 20 % longer. Run with `build/bench/hash_scan_bench`.
#include "bench_session.h"

#include "catalog/content_hashes.h"
#include "verbs/register_verb.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int IMAGES = 500;
constexpr int DISTINCT_IMAGES = 10; // the others are copies with a volume serial of their own
constexpr size_t VOLUME_SERIAL_OFFSET = 39;
constexpr int FILES_PER_IMAGE = 24;
constexpr size_t FILE_BYTES = 52000; // 24 of them fill a 1.44 MB diskette nearly full
constexpr int RUNS = 5;
constexpr double GOAL_EXTRA = 0.20;

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

std::vector<std::string> make_images(const std::string& dir) {
    std::vector<std::string> images;
    std::string files = dir + "files/";
    fs::create_directories(files);
    for (int i = 0; i < DISTINCT_IMAGES; ++i) {
        std::string image = dir + "disk" + std::to_string(i) + ".img";
        run("mkfs.fat -C -F 12 " + image + " 1440 >/dev/null");
        std::string names;
        for (int f = 0; f < FILES_PER_IMAGE; ++f) {
            std::string name = files + "F" + std::to_string(i) + "_" + std::to_string(f) + ".DAT";
            std::ofstream out(name, std::ios::binary);
            std::string bytes(FILE_BYTES, '\0');
            for (size_t b = 0; b < bytes.size(); ++b) {
                bytes[b] = static_cast<char>((b * 2654435761u + i * 97 + f) >> 13);
            }
            out << bytes;
            names += " " + name;
        }
        run("MTOOLS_SKIP_CHECK=1 mcopy -i " + image + names + " ::/");
        images.push_back(image);
    }
    for (int i = DISTINCT_IMAGES; i < IMAGES; ++i) {
        std::string image = dir + "disk" + std::to_string(i) + ".img";
        fs::copy_file(images[i % DISTINCT_IMAGES], image);
        // Another diskette with the same files, not the same image registered twice.
        std::fstream patch(image, std::ios::in | std::ios::out | std::ios::binary);
        patch.seekp(VOLUME_SERIAL_OFFSET);
        patch.write(reinterpret_cast<const char*>(&i), sizeof i);
        images.push_back(image);
    }
    return images;
}

// Registers every image into an empty catalogue in one batch; the seconds it took.
double register_all(const std::string& home, const std::vector<std::string>& images, bool hashes) {
    for (const char* name : {"QM_DISKS.DAT", "QM_FILES.DAT"}) {
        std::ofstream(home + name, std::ios::trunc).close();
    }
    fs::remove(home + HASHES_FILE_NAME);
    fs::remove(home + "QM_SOURCES.TXT");
    // The run before wrote its markers: each image is an unregistered diskette again.
    for (const std::string& image : images) {
        run("MTOOLS_SKIP_CHECK=1 mdel -i " + image + " '::/VRQ*' 2>/dev/null; true");
    }
    RegisterOptions options;
    options.first_id = "T001";
    options.words = images;
    options.content_hashes = hashes;
    auto start = std::chrono::steady_clock::now();
    int code = run_register_verb(options);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (code != 0) {
        std::fprintf(stdout, "the register run failed with %d\n", code);
        std::exit(1);
    }
    return seconds;
}

// `mdir -/ -a` over every image, as one shell loop; the seconds it took.
double mdir_all(const std::string& dir) {
    auto start = std::chrono::steady_clock::now();
    run("cd " + dir + " && for image in disk*.img; do MTOOLS_SKIP_CHECK=1 mdir -/ -a -i " +
        "\"$image\" ::/ >/dev/null || exit 1; done");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main() {
    char pattern[] = "/tmp/tamsolin-hash-bench-XXXXXX";
    std::string dir = std::string(::mkdtemp(pattern)) + "/";
    std::string home = dir + "home/";
    fs::create_directories(home);
    for (const char* name : {"QM_DISKS.DAT", "QM_FILES.DAT", "QM_PROGS.DAT"}) {
        std::ofstream(home + name).close();
    }
    ::setenv("TAMSOLIN_HOME", home.c_str(), 1);
    std::vector<std::string> images = make_images(dir);
    // The run's line per image goes nowhere; the figures go to standard output.
    if (!std::freopen("/dev/null", "w", stderr)) {
        return 1;
    }

    std::vector<double> plain, hashed, mdir;
    for (int i = 0; i < RUNS; ++i) {
        plain.push_back(register_all(home, images, false));
        hashed.push_back(register_all(home, images, true));
        mdir.push_back(mdir_all(dir));
    }
    size_t hashes = load_content_hashes().size();
    double extra_seconds = median(hashed) - median(plain);
    std::printf("build type %s\n", TAMSOLIN_BUILD_TYPE);
    std::printf("%d images, %zu files hashed (medians of %d runs)\n", IMAGES, hashes, RUNS);
    double extra = extra_seconds / median(plain);
    std::printf("register without hashes  %6.2f s\n", median(plain));
    std::printf("register with hashes     %6.2f s  (%.2f s more)\n", median(hashed), extra_seconds);
    std::printf("mdir -/ -a of them       %6.2f s\n", median(mdir));
    std::printf("extra                    %6.1f %%  (goal under %.0f %%) %s\n", extra * 100,
                GOAL_EXTRA * 100, extra < GOAL_EXTRA ? "ok" : "TOO SLOW");
    fs::remove_all(dir);
    return 0;
}
