#include "maint/work_files.h"

#include "catalog/catalogue_lock.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"

#include <map>
#include <set>
#include <string_view>

namespace {

// The work files this run has made and not yet seen go, by folder.
std::map<std::string, std::set<std::string>> live_work_files;

// The list is only ever appended to, so a kill leaves at worst half a last line, which
// names nothing.
constexpr uint32_t LIST_READ_LIMIT = 1u << 20;
// Names drawn before a unique one is given up.
constexpr int NAME_ATTEMPTS = 100;

std::string list_path(const std::string& dir) {
    return dir + WORK_LIST_NAME;
}

// Only what a unique name can be: eight hex digits, no folder.
bool is_work_file_name(std::string_view name) {
    if (name.size() != static_cast<size_t>(DOS_UNIQUE_NAME_LENGTH)) {
        return false;
    }
    for (char c : name) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

std::string read_list(const std::string& path) {
    std::string text;
    int handle = -1;
    if (dos_open(path.c_str(), OPEN_READ, handle) != DOS_OK) {
        return text;
    }
    char buffer[4096];
    uint32_t done = 0;
    while (text.size() < LIST_READ_LIMIT &&
           dos_read(handle, buffer, sizeof buffer, done) == DOS_OK && done > 0) {
        text.append(buffer, done);
    }
    dos_close(handle);
    return text;
}

// Appends the name and commits it, so it is on the medium before the file exists.
void append_to_list(const std::string& dir, const std::string& name) {
    std::string path = list_path(dir);
    int handle = -1;
    if (dos_open(path.c_str(), OPEN_READ_WRITE, handle) != DOS_OK &&
        dos_create(path.c_str(), ATTR_ARCHIVE, handle) != DOS_OK) {
        report_disk_error();
    }
    std::string line = name + "\n";
    uint32_t position = 0;
    uint32_t done = 0;
    bool written =
        dos_seek(handle, 0, SEEK_FROM_END, position) == DOS_OK &&
        dos_write(handle, line.data(), static_cast<uint32_t>(line.size()), done) == DOS_OK &&
        done == line.size() && dos_commit(handle) == DOS_OK;
    if (dos_close(handle) != DOS_OK || !written) {
        report_disk_error();
    }
}

} // namespace

void delete_left_work_files(const char* dir) {
    auto live = live_work_files.find(dir);
    if (live != live_work_files.end() && !live->second.empty()) {
        return;
    }
    std::string path = list_path(dir);
    std::string text = read_list(path);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            break; // a line cut off by a kill: its file was never made
        }
        std::string_view name(text.data() + start, end - start);
        if (is_work_file_name(name)) {
            dos_delete((std::string(dir) + std::string(name)).c_str());
        }
        start = end + 1;
    }
    dos_delete(path.c_str());
}

void sweep_left_work_files(const char* dir) {
    CatalogueAlone alone;
    if (alone.taken()) {
        delete_left_work_files(dir);
    }
}

void create_work_file(const char* dir, std::string& path_out) {
    delete_left_work_files(dir);
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        std::string name = dos_unique_name();
        std::string path = std::string(dir) + name;
        uint8_t attributes = 0;
        if (dos_get_attributes(path.c_str(), attributes) == DOS_OK) {
            continue; // someone's file: never named in the list
        }
        append_to_list(dir, name);
        live_work_files[dir].insert(path);
        int handle = -1;
        DosError error = dos_create_new(path.c_str(), ATTR_ARCHIVE, handle);
        if (error == DOS_OK) {
            dos_close(handle);
            path_out = path;
            return;
        }
        work_file_gone(path);
        if (error != DOS_ERR_FILE_EXISTS) {
            report_disk_error();
        }
    }
    report_disk_error();
}

void work_file_gone(const std::string& path) {
    for (auto live = live_work_files.begin(); live != live_work_files.end(); ++live) {
        if (live->second.erase(path) == 0) {
            continue;
        }
        if (live->second.empty()) {
            std::string dir = live->first;
            live_work_files.erase(live);
            dos_delete(list_path(dir).c_str());
        }
        return;
    }
}
