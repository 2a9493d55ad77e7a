// Test helpers around the real FAT tools (mkfs.fat, fsck.fat, mtools) and a scratch
// folder that serves as drive A: for one test.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// Runs a shell command; returns its standard output and sets `status` to its exit code.
std::string run_command(const std::string& command, int* status = nullptr);
std::string shell_quote(const std::string& text);
// Copies everything in host folder `source` into the image's root with mcopy, keeping long
// names (in UTF-8) and times, then applies each file's mattrib changes ("+h -a"), given by
// its path below the root.
void copy_tree_into_image(const std::string& image, const std::string& source,
                          const std::vector<std::pair<std::string, std::string>>& attributes);

// A fresh folder under the system's temporary directory, removed with everything in it.
struct ScratchDir {
    std::string path; // ends with '/'
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
};

// mkfs.fat -C with the given size in KB and FAT type (12 or 16), label MEDIUM.
void make_fat_image(const std::string& image, int kilobytes, int fat_bits,
                    const std::string& extra_options = "");
// mtools on an image: "mcopy -m host ::dos", "mmd ::dir", "mattrib +h ::file" and so on.
std::string mtools(const std::string& tool, const std::string& image, const std::string& arguments,
                   int* status = nullptr);
// A host file with the given size (patterned bytes) and modification time "YYYY-MM-DD HH:MM".
void make_host_file(const std::string& path, size_t size, const std::string& stamp);
std::string read_host_file(const std::string& path);
// True when fsck.fat -n finds nothing to repair; the report goes into `report`.
bool fsck_clean(const std::string& image, std::string* report = nullptr);

// One entry as a directory listing shows it.
struct ListedEntry {
    std::string name; // 8.3, upper case
    bool directory;
    uint32_t size;
    std::string stamp; // "YYYY-MM-DD HH:MM"
    bool operator==(const ListedEntry&) const = default;
};
void PrintTo(const ListedEntry& entry, std::ostream* out);
// `mdir -/ -a` of the whole image: directory ("/", "/SUB") to its entries in order.
std::map<std::string, std::vector<ListedEntry>> mdir_tree(const std::string& image);
// The free bytes mdir reports for the image.
uint64_t mdir_free_bytes(const std::string& image);
// The volume serial number minfo reports, as XXXX-XXXX; empty when it reports none.
std::string minfo_serial(const std::string& image);
// The label `mlabel -s` shows, its trailing blanks cut; empty for "Volume has no label".
std::string mlabel_label(const std::string& image);
// The figure fsck.fat -v reports before `label` (" bytes per cluster", " root directory
// entries"), also for a damaged image.
uint32_t fsck_figure(const std::string& image, const std::string& label);
// The data cluster count fsck.fat -v reports.
uint32_t fsck_cluster_count(const std::string& image);
// Makes drive A: stand for `path` through TAMSOLIN_DRIVE_A.
void point_drive_a(const std::string& path);
// "YYYY-MM-DD HH:MM" of a DOS packed date and time.
std::string dos_stamp_text(uint16_t date, uint16_t time);

// Installs a critical-error handler for the life of the guard. Each call is recorded as
// (code, drive from the device word) and answered by `answer` (Fail when empty).
struct CriticalErrorScript {
    struct Call {
        int code;
        int drive;
    };
    std::vector<Call> calls;
    std::function<int(int code)> answer;
    CriticalErrorScript();
    ~CriticalErrorScript();
    CriticalErrorScript(const CriticalErrorScript&) = delete;
    CriticalErrorScript& operator=(const CriticalErrorScript&) = delete;
};
