// A damaged FAT image as drive A:, through the drive layer as the program uses it: the
// whole directory walk, reading each file, the marker's create, attributes and delete, and
// a list file written and removed. Any crash, sanitizer report or hang is a finding.
#include "platform/disk/dos/dos_files.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr uint8_t EVERYTHING = 0x37;
constexpr size_t PATH_LIMIT = 64; // as the directory scan
constexpr uint32_t READ_CHUNK = 4096;
constexpr int FILES_READ_PER_FOLDER = 4;
constexpr int WALK_FOLDER_LIMIT = 256;

// The static initialiser runs on the first call only, so one temporary file serves every input. It
// sets TAMSOLIN_DRIVE_A before the first dos_ call of this harness. `name` is a writable array
// because mkstemp replaces its X's in place.
std::string image_path() {
    static const std::string path = [] {
        char name[] = "/tmp/fuzz_fat_volume_XXXXXX";
        int fd = ::mkstemp(name);
        ::close(fd);
        ::setenv("TAMSOLIN_DRIVE_A", name, 1);
        return std::string(name);
    }();
    return path;
}

// At most 16 chunks of 4096 bytes, 64 KB, are read, so a damaged size or cluster chain cannot keep
// the loop going.
void read_file(const std::string& path) {
    int handle = -1;
    if (dos_open(path.c_str(), OPEN_READ, handle) != DOS_OK) {
        return;
    }
    static uint8_t buffer[READ_CHUNK];
    uint32_t done = 0;
    for (int i = 0; i < 16 && dos_read(handle, buffer, sizeof buffer, done) == DOS_OK && done > 0;
         ++i) {
    }
    dos_close(handle);
}

// `folders` is shared by the whole recursion: a damaged directory can contain itself, and the
// count ends such a walk after 256 folders.
void walk(const std::string& dir, int& folders) {
    if (++folders > WALK_FOLDER_LIMIT) {
        return;
    }
    DosFindData found{};
    std::string pattern = dir + "\\*.*";
    // Counts only entries that are neither folders nor volume labels: the && leaves it untouched
    // for a label.
    int files = 0;
    for (int result = dos_find_first(pattern.c_str(), EVERYTHING, found); result == DOS_OK;
         result = dos_find_next(found)) {
        std::string name = found.name;
        std::string path = dir + "\\" + name;
        if (found.attributes & ATTR_DIRECTORY) {
            // "." and ".." would lead back up the tree. Each level lengthens the path by at least
            // its backslash, so the length limit also bounds the recursion depth.
            if (name != "." && name != ".." && path.size() <= PATH_LIMIT) {
                walk(path, folders);
            }
        } else if (!(found.attributes & ATTR_VOLUME) && files++ < FILES_READ_PER_FOLDER) {
            read_file(path);
        }
    }
}

void write_list_file() {
    int handle = -1;
    if (dos_create("A:\\LIST.TXT", ATTR_ARCHIVE, handle) != DOS_OK) {
        return;
    }
    static const std::string text(3000, 'L');
    uint32_t done = 0;
    dos_write(handle, text.data(), static_cast<uint32_t>(text.size()), done);
    dos_close(handle);
    dos_delete("A:\\LIST.TXT");
}

// Attributes go back to plain archive before each delete, as DOS refuses to delete a read-only
// file. The steps after the create run even when it failed, so they also meet a missing file.
void marker_steps() {
    DosFindData found{};
    if (dos_find_first("A:\\VRQ*", 0x27, found) == DOS_OK) {
        std::string old = std::string("A:\\") + found.name;
        dos_set_attributes(old.c_str(), ATTR_ARCHIVE);
        dos_delete(old.c_str());
    }
    int handle = -1;
    if (dos_create("A:\\VRQFZ", 0, handle) == DOS_OK) {
        dos_close(handle);
    }
    dos_set_attributes("A:\\VRQFZ", 0x27);
    DiskFreeSpace space{};
    dos_get_free_space(1, space);
    dos_set_attributes("A:\\VRQFZ", ATTR_ARCHIVE);
    dos_delete("A:\\VRQFZ");
}

} // namespace

// Opening with "wb" empties the image first, so nothing of the previous input remains. The second
// walk meets the volume as the marker and list file steps left it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = image_path();
    FILE* image = std::fopen(path.c_str(), "wb");
    if (!image) {
        return 0;
    }
    std::fwrite(data, 1, size, image);
    std::fclose(image);
    int folders = 0;
    walk("A:", folders);
    marker_steps();
    write_list_file();
    // Without the reset the second walk would start from the first one's count and could stop
    // early.
    folders = 0;
    walk("A:", folders);
    return 0;
}
