// The read side at collection scale, each figure as a ratio against its peer measured in
// the same run (medians), with PASS or MISS for its goal:
//   - `duplicates --by name` and `--by content` on 10^5 disks / 5 M file records, against
//     `cut | sort | uniq -d` over the same records as text (at most 2x), with the verb's
//     peak resident memory (at most 256 MB);
//   - `files` and `disks` in every format to /dev/null, against `cat` of the files they read
//     to /dev/null (at most 1.5x), at 1 M and 5 M records and 10^5 disks; the JSON list
//     against the CSV one (at most 1.5x);
//   - sorting QM_FILES.DAT against GNU `sort --stable` of the same records as text lines,
//     its output written and synced (at most 1.2x), and Optimize against `cp` of the three
//     files and a sync (at most 1.5x), at 1 M and 5 M records, each with its peak resident
//     memory (under 64 MB).
//   - `register` of 20 000 images into an empty catalogue against 1 000 (at most 1.2x the
//     time per image), and of 1 000 images into 10^5 disks / 5 M records against 1 000 into
//     an empty one (at most 2x).
// The catalogues (with their remembered sources, content hashes and text dumps) and the
// images are made once and kept in DIR.
//
// scale_bench [DIR [BINARY [register|duplicates|list|maint]]]   DIR by default in the build
// folder; BINARY the tamsolin executable the verbs run (by default the one built with it); a
// third word measures one group's figures only: `register` the registration figures,
// `duplicates` the duplicates figures (it needs only the 5 M catalogue), `list` those of
// `files` and `disks`, `maint` those of sorting and Optimize.
#include "bench_session.h"
#include "catalogue_generator.h"
#include "child_work.h"

#include "catalog/content_hashes.h"
#include "catalog/disk_sources.h"
#include "maint/optimize.h"
#include "platform/terminal/keyboard.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int RUNS = 3;
constexpr double DUPLICATES_GOAL = 2.0;
constexpr long DUPLICATES_MEMORY_GOAL_KB = 256 * 1024;
constexpr double LIST_GOAL = 1.5;
constexpr double SORT_GOAL = 1.2;
constexpr double OPTIMIZE_GOAL = 1.5;
constexpr long MAINT_MEMORY_GOAL_KB = 64 * 1024;
constexpr double REGISTER_LONG_GOAL = 1.2;
constexpr double REGISTER_LARGE_GOAL = 2.0;
constexpr int SHORT_BATCH = 1000;
constexpr int LONG_BATCH = 20000;
// The images are 1.44 MB diskettes with a few files, each with a volume serial number of
// its own at this offset of its boot sector, so that no two have the same bytes.
constexpr int IMAGE_KB = 1440;
constexpr size_t VOLUME_SERIAL_AT = 39;
constexpr size_t IMAGE_BLOCK = 4096;
// Of every hundred files in use: hashed as a copy of every other file of its size, and not
// hashed at all (registered by the menu program).
constexpr uint32_t COPIES_PER_CENT = 5;
constexpr uint32_t UNHASHED_PER_CENT = 2;
const char* const DATABASE_FILES[] = {"QM_PROGS.DAT", "QM_DISKS.DAT", "QM_FILES.DAT"};

struct Catalogue {
    const char* name;
    uint32_t disks;
    uint32_t files;
};
constexpr Catalogue LARGE{"5M", 100000, 5000000};
constexpr Catalogue MEDIUM{"1M", 10000, 1000000};

int missed = 0;

void verdict(const char* what, double ms, const char* peer, double peer_ms, double goal) {
    bool met = ms <= goal * peer_ms;
    missed += met ? 0 : 1;
    std::printf("%-34s %8.0f ms  %-30s %8.0f ms  %5.2fx <=%.1fx %s\n", what, ms, peer, peer_ms,
                ms / peer_ms, goal, met ? "PASS" : "MISS");
}

void memory_verdict(long peak_kb, long goal_kb) {
    bool met = peak_kb <= goal_kb;
    missed += met ? 0 : 1;
    std::printf("%-34s %8ld KB  goal at most %ld KB %s\n", "  peak resident memory", peak_kb,
                goal_kb, met ? "PASS" : "MISS");
}

// The side files a collection registered by `register` has: a source and content hashes.
// Hashes come from the record's place, except for the copies, whose hash is their size's.
bool write_side_files(const std::string& dir) {
    std::FILE* sources = std::fopen((dir + "QM_SOURCES.TXT").c_str(), "wb");
    std::FILE* hashes = std::fopen((dir + "QM_HASHES.DAT").c_str(), "wb");
    std::FILE* dump = std::fopen((dir + "hashes.txt").c_str(), "wb");
    std::ifstream disks(dir + "QM_DISKS.DAT", std::ios::binary);
    uint8_t raw[FILE_RECORD_SIZE];
    while (sources && disks.read(reinterpret_cast<char*>(raw), DISK_RECORD_SIZE)) {
        DiskRecord disk{};
        decode_disk_record(raw, disk);
        std::string id = disk.disk_id;
        DiskSource source{id, {SourceKind::IMAGE, 1474560, 1600000000000000000, 0x1991}, ""};
        source.path = "/home/collector/floppies/box " + id.substr(0, 2) + "/" + id + ".img";
        std::fprintf(sources, "%s\n", format_disk_source_line(source).c_str());
    }
    std::ifstream files(dir + "QM_FILES.DAT", std::ios::binary);
    uint64_t state = 34;
    for (uint64_t record = 0;
         hashes && dump && files.read(reinterpret_cast<char*>(raw), FILE_RECORD_SIZE); ++record) {
        FileRecord file{};
        decode_file_record(raw, file);
        uint32_t kind = catalogue_generator_detail::pick(state, 100);
        if (file.deleted != 0 || kind < UNHASHED_PER_CENT) {
            continue;
        }
        ContentHash hash{file.disk_id, file.dir_path, file.name, file.size, file.date, 0};
        hash.hash = catalogue_generator_detail::next_random(state);
        if (kind < UNHASHED_PER_CENT + COPIES_PER_CENT) {
            hash.hash = file.size * 0x9E3779B97F4A7C15ull;
        }
        uint8_t encoded[HASH_RECORD_SIZE];
        encode_hash_record(hash, encoded);
        std::fwrite(encoded, 1, HASH_RECORD_SIZE, hashes);
        std::fprintf(dump, "%016llx\t%u\n", static_cast<unsigned long long>(hash.hash), hash.size);
    }
    bool ok = sources && hashes && dump;
    for (std::FILE* file : {sources, hashes, dump}) {
        ok = file && std::fclose(file) == 0 && ok;
    }
    return ok;
}

// The catalogue in DIR/NAME/pristine, made when missing, with its text dumps.
std::string prepared(const std::string& dir, const Catalogue& catalogue) {
    std::string pristine = dir + catalogue.name + "/pristine/";
    if (fs::exists(pristine + "ready")) {
        return pristine;
    }
    std::printf("making %u disks and %u file records in %s ...\n", catalogue.disks, catalogue.files,
                pristine.c_str());
    fs::create_directories(pristine);
    CatalogueShape shape;
    shape.disks = catalogue.disks;
    shape.files = catalogue.files;
    shape.disks_in_random_order = true;
    if (!generate_catalogue(pristine, shape, pristine + "files.txt") ||
        !write_text_lines(pristine + "QM_FILES.DAT", pristine + "lines.txt") ||
        !write_side_files(pristine)) {
        std::fprintf(stderr, "cannot write the catalogue\n");
        std::exit(1);
    }
    write_program_menu(pristine);
    std::ofstream(pristine + "ready");
    return pristine;
}

// The verb run as a program of its own, its output to /dev/null, and its standard error to
// `error_log` when one is named.
ChildRun run_verb(const std::string& binary, const std::string& home,
                  const std::vector<std::string>& arguments, const std::string& error_log = "") {
    return in_child([&] {
        setenv("TAMSOLIN_HOME", home.c_str(), 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        if (!error_log.empty()) {
            dup2(open(error_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
        }
        std::vector<char*> argv{const_cast<char*>(binary.c_str())};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    });
}

struct Measured {
    double ms;
    long peak_kb;
};

Measured median_of(const std::function<ChildRun()>& work) {
    std::vector<double> times;
    long peak_kb = 0;
    for (int run = 0; run < RUNS; ++run) {
        ChildRun once = work();
        times.push_back(once.ms);
        peak_kb = std::max(peak_kb, once.peak_kb);
    }
    return {median(times), peak_kb};
}

double shell_ms(const std::string& command) {
    return median_of([&] { return in_child([&] { run_command(command); }); }).ms;
}

void duplicates_figures(const std::string& binary, const std::string& home) {
    struct Case {
        const char* by;
        const char* peer_command;
    };
    const Case cases[] = {
        {"name", "cut -f1,3,4 files.txt"},
        {"content", "cut -f1,2 hashes.txt"},
    };
    for (const Case& c : cases) {
        Measured ours = median_of([&] {
            return run_verb(binary, home, {"duplicates", "--by", c.by, "--format", "csv"});
        });
        double peer = shell_ms("cd " + in_quotes(home) + " && " + c.peer_command +
                               " | LC_ALL=C sort | uniq -d >/dev/null");
        std::string what = std::string("duplicates --by ") + c.by;
        verdict(what.c_str(), ours.ms, "cut | sort | uniq -d", peer, DUPLICATES_GOAL);
        memory_verdict(ours.peak_kb, DUPLICATES_MEMORY_GOAL_KB);
    }
}

void list_figures(const std::string& binary, const std::string& home, const Catalogue& catalogue,
                  bool with_disks) {
    double cat_files = shell_ms("cat " + in_quotes(home + "QM_FILES.DAT") + " >/dev/null");
    double csv_ms = 0;
    for (const char* format : {"text", "csv", "json"}) {
        double ms = median_of([&] {
                        return run_verb(binary, home, {"files", "--format", format});
                    }).ms;
        std::string what = "files --format ";
        what += format;
        what += " ";
        what += catalogue.name;
        verdict(what.c_str(), ms, "cat QM_FILES.DAT", cat_files, LIST_GOAL);
        if (std::strcmp(format, "csv") == 0) {
            csv_ms = ms;
        }
        if (std::strcmp(format, "json") == 0) {
            verdict("  json against csv", ms, "files --format csv", csv_ms, LIST_GOAL);
        }
    }
    double exe_ms =
        median_of([&] {
            return run_verb(binary, home, {"files", "--name", "*.EXE", "--format", "csv"});
        }).ms;
    verdict("files --name '*.EXE' csv", exe_ms, "cat QM_FILES.DAT", cat_files, LIST_GOAL);
    if (!with_disks) {
        return;
    }
    double cat_disks = shell_ms("cat " + in_quotes(home + "QM_DISKS.DAT") + " " +
                                in_quotes(home + "QM_SOURCES.TXT") + " >/dev/null");
    for (const char* format : {"text", "csv", "json"}) {
        double ms = median_of([&] {
                        return run_verb(binary, home, {"disks", "--format", format});
                    }).ms;
        std::string what = std::string("disks --format ") + format;
        verdict(what.c_str(), ms, "cat QM_DISKS.DAT QM_SOURCES", cat_disks, LIST_GOAL);
    }
}

void restore_files(const std::string& pristine, const std::string& dir) {
    for (const char* name : DATABASE_FILES) {
        fs::copy_file(pristine + name, dir + name, fs::copy_options::overwrite_existing);
    }
    fs::copy_file(pristine + "QM_SOURCES.TXT", dir + "QM_SOURCES.TXT",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(pristine + HASHES_FILE_NAME, dir + HASHES_FILE_NAME,
                  fs::copy_options::overwrite_existing);
    run_command("sync");
}

void maintenance_figures(const std::string& dir, const std::string& pristine,
                         const Catalogue& catalogue) {
    std::string work = dir + catalogue.name + "/work/";
    std::string peer = dir + catalogue.name + "/peer/";
    fs::create_directories(work);
    fs::create_directories(peer);
    open_bench_session(work);
    std::vector<double> sort_ms, gnu_ms, optimize_ms, cp_ms;
    long sort_peak_kb = 0;
    long optimize_peak_kb = 0;
    std::string parallel = std::to_string(std::max(1u, std::thread::hardware_concurrency()));
    for (int run = 0; run < RUNS; ++run) {
        restore_files(pristine, work);
        ChildRun sorted = in_child([&] {
            if (!sort_file(work.c_str(), "QM_FILES.DAT", FILE_RECORD_SIZE, FILE_DISK_ID,
                           UINT64_MAX)) {
                _exit(1);
            }
        });
        sort_ms.push_back(sorted.ms);
        sort_peak_kb = std::max(sort_peak_kb, sorted.peak_kb);
        std::string out = in_quotes(peer + "lines.txt");
        gnu_ms.push_back(
            in_child([&] {
                run_command("LC_ALL=C sort --stable -k1,1 -S 64M --parallel=" + parallel + " " +
                            in_quotes(pristine + "lines.txt") + " -o " + out + " && sync " + out);
            }).ms);

        restore_files(pristine, work);
        ChildRun optimized = in_child([&] {
            // The completion message, then No at the question.
            for (int key = 0; key < 2; ++key) {
                headless_push_pause();
                headless_push_key(KEY_ENTER);
            }
            optimize_database();
        });
        optimize_ms.push_back(optimized.ms);
        optimize_peak_kb = std::max(optimize_peak_kb, optimized.peak_kb);
        std::string command = "cp";
        std::string copies;
        for (const char* name : DATABASE_FILES) {
            command += ' ';
            command += in_quotes(pristine + name);
            copies += ' ';
            copies += in_quotes(peer + name);
        }
        cp_ms.push_back(in_child([&] {
                            run_command(command + " " + in_quotes(peer) + " && sync" + copies);
                        }).ms);
    }
    video_close_headless();
    std::string sort_what = "sort QM_FILES.DAT ";
    sort_what += catalogue.name;
    verdict(sort_what.c_str(), median(sort_ms), "GNU sort --stable + sync", median(gnu_ms),
            SORT_GOAL);
    memory_verdict(sort_peak_kb, MAINT_MEMORY_GOAL_KB);
    std::string optimize_what = "Optimize ";
    optimize_what += catalogue.name;
    verdict(optimize_what.c_str(), median(optimize_ms), "cp of the three files + sync",
            median(cp_ms), OPTIMIZE_GOAL);
    memory_verdict(optimize_peak_kb, MAINT_MEMORY_GOAL_KB);
}

// LONG_BATCH images in DIR/images/, made once from one that mkfs.fat and mcopy make. Each
// is stored sparse: only its blocks that are not zero take room.
std::vector<std::string> prepared_images(const std::string& dir) {
    std::string folder = dir + "images/";
    std::vector<std::string> images;
    for (int i = 0; i < LONG_BATCH; ++i) {
        images.push_back(folder + std::to_string(i) + ".img");
    }
    if (fs::exists(folder + "ready")) {
        return images;
    }
    std::printf("making %d images in %s ...\n", LONG_BATCH, folder.c_str());
    fs::create_directories(folder);
    std::string model = folder + "model.img";
    fs::remove(model);
    run_command("mkfs.fat -C -F 12 " + in_quotes(model) + " " + std::to_string(IMAGE_KB) +
                " >/dev/null && cd " + in_quotes(folder) +
                " && printf 'readme' > README.TXT && head -c 30000 /dev/urandom > GAME.EXE" +
                " && mmd -i model.img ::GAMES && mcopy -i model.img README.TXT GAME.EXE :: &&" +
                " mcopy -i model.img GAME.EXE ::GAMES/RUN.EXE && rm README.TXT GAME.EXE");
    std::ifstream in(model, std::ios::binary);
    std::vector<char> bytes(size_t{IMAGE_KB} * 1024);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        std::fprintf(stderr, "cannot make the images\n");
        std::exit(1);
    }
    for (int i = 0; i < LONG_BATCH; ++i) {
        auto serial = static_cast<uint32_t>(i + 1);
        std::memcpy(bytes.data() + VOLUME_SERIAL_AT, &serial, sizeof serial);
        int fd = open(images[i].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        bool ok = fd >= 0;
        for (size_t at = 0; ok && at < bytes.size(); at += IMAGE_BLOCK) {
            bool zero = std::all_of(bytes.begin() + static_cast<ptrdiff_t>(at),
                                    bytes.begin() + static_cast<ptrdiff_t>(at + IMAGE_BLOCK),
                                    [](char byte) { return byte == 0; });
            ok = zero || pwrite(fd, bytes.data() + at, IMAGE_BLOCK, static_cast<off_t>(at)) ==
                             static_cast<ssize_t>(IMAGE_BLOCK);
        }
        ok = ok && ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
        if (fd < 0 || close(fd) != 0 || !ok) {
            std::fprintf(stderr, "cannot write %s\n", images[i].c_str());
            std::exit(1);
        }
    }
    fs::remove(model);
    std::ofstream(folder + "ready");
    return images;
}

// The time per image of one `register` batch of the first `count` images into the
// catalogue in `home`, which `fill` sets up first.
double register_ms_per_image(const std::string& binary, const std::string& home,
                             const std::vector<std::string>& images, int count,
                             const std::function<void()>& fill) {
    fs::remove_all(home);
    fs::create_directories(home);
    fill();
    std::vector<std::string> arguments{"register", "--no-marker", "--first-id", "T001"};
    arguments.insert(arguments.end(), images.begin(), images.begin() + count);
    std::string log = home + "register.log";
    ChildRun run = run_verb(binary, home, arguments, log);
    // A batch that registered less measured something else.
    std::ifstream told(log);
    std::string line;
    std::string last;
    while (std::getline(told, line)) {
        last = line;
    }
    if (last.find(": " + std::to_string(count) + " registered,") == std::string::npos) {
        std::printf("register %d: the batch ended with \"%s\"\n", count, last.c_str());
        ++missed;
    }
    return run.ms / count;
}

// A time per image against that of 1 000 images into an empty catalogue, in microseconds, so
// that the columns say something.
void per_image_verdict(const char* what, double ms, double peer_ms, double goal) {
    bool met = ms <= goal * peer_ms;
    missed += met ? 0 : 1;
    std::printf("%-34s %8.0f us  %-30s %8.0f us  %5.2fx <=%.1fx %s\n", what, ms * 1000,
                "register 1000, empty", peer_ms * 1000, ms / peer_ms, goal, met ? "PASS" : "MISS");
}

void register_figures(const std::string& dir, const std::string& binary, const std::string& large) {
    std::vector<std::string> images = prepared_images(dir);
    std::string home = dir + "register/";
    auto empty = [&] {
        for (const char* name : DATABASE_FILES) {
            std::ofstream(home + name);
        }
    };
    auto collection = [&] { restore_files(large, home); };
    double short_ms = register_ms_per_image(binary, home, images, SHORT_BATCH, empty);
    double long_ms = register_ms_per_image(binary, home, images, LONG_BATCH, empty);
    double large_ms = register_ms_per_image(binary, home, images, SHORT_BATCH, collection);
    per_image_verdict("register 20000, empty", long_ms, short_ms, REGISTER_LONG_GOAL);
    per_image_verdict("register 1000, 5M", large_ms, short_ms, REGISTER_LARGE_GOAL);
}

} // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : TAMSOLIN_BENCH_DIR;
    if (dir.back() != '/') {
        dir += '/';
    }
    std::string binary = argc > 2 ? argv[2] : TAMSOLIN_BINARY;
    // Each figure shows as it is measured, also into a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
#ifndef __OPTIMIZE__
    std::printf("NOT OPTIMISED: the figures mean little\n");
#endif
    // One group of figures when its word is given, else every one.
    std::string group = argc > 3 ? argv[3] : "";
    if (!group.empty() && group != "register" && group != "duplicates" && group != "list" &&
        group != "maint") {
        std::fprintf(stderr, "usage: %s [DIR [BINARY [register|duplicates|list|maint]]]\n",
                     argv[0]);
        return 2;
    }
    auto measures = [&](const char* word) { return group.empty() || group == word; };
    std::string large = prepared(dir, LARGE);
    std::printf("build type %s, %s\n", TAMSOLIN_BUILD_TYPE, binary.c_str());
    if (measures("register")) {
        register_figures(dir, binary, large);
    }
    if (measures("duplicates")) {
        duplicates_figures(binary, large);
    }
    if (measures("list")) {
        list_figures(binary, large, LARGE, true);
        list_figures(binary, prepared(dir, MEDIUM), MEDIUM, false);
    }
    if (measures("maint")) {
        maintenance_figures(dir, prepared(dir, MEDIUM), MEDIUM);
        maintenance_figures(dir, large, LARGE);
    }
    std::printf(missed == 0 ? "every goal met\n" : "%d goal(s) missed\n", missed);
    return 0;
}
