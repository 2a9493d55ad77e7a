#include "platform/disk/dos/dos_file.h"

#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"

#include <string>

namespace {

// Removes an unfinished work file on every way out.
struct WorkFileName {
    std::string path;
    bool placed = false;
    WorkFileName() = default;
    WorkFileName(const WorkFileName&) = delete;
    WorkFileName& operator=(const WorkFileName&) = delete;
    ~WorkFileName() {
        if (!path.empty() && !placed) {
            dos_delete(path.c_str());
        }
    }
};

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

} // namespace

DosFile::~DosFile() {
    if (handle >= 0) {
        dos_close(handle);
    }
}

void dos_file_open(DosFile& file, const char* path, int mode) {
    file.path = path;
    DosError result = dos_open(path, mode, file.handle);
    if (result != DOS_OK) {
        file.handle = -1;
        report_disk_error(disk_error_at(file.path, DiskAction::OPEN, result));
    }
}

void dos_file_create(DosFile& file, const char* path, uint8_t attributes) {
    file.path = path;
    DosError result = dos_create(path, attributes, file.handle);
    if (result != DOS_OK) {
        file.handle = -1;
        report_disk_error(disk_error_at(file.path, DiskAction::CREATE, result));
    }
}

uint32_t dos_file_read(DosFile& file, void* buffer, uint32_t count) {
    uint32_t done = 0;
    DosError result = dos_read(file.handle, buffer, count, done);
    if (result != DOS_OK) {
        report_disk_error(disk_error_at(file.path, DiskAction::READ, result));
    }
    return done;
}

void dos_file_write(DosFile& file, const void* buffer, uint32_t count) {
    uint32_t done = 0;
    DosError result = dos_write(file.handle, buffer, count, done);
    if (result != DOS_OK || done != count) {
        report_disk_error(
            disk_error_at(file.path, DiskAction::WRITE, result, DISK_ERROR_SHORT_WRITE));
    }
}

uint32_t dos_file_seek(DosFile& file, int32_t offset, int whence) {
    uint32_t position = 0;
    DosError result = dos_seek(file.handle, offset, whence, position);
    if (result != DOS_OK) {
        report_disk_error(disk_error_at(file.path, DiskAction::SEEK, result));
    }
    return position;
}

void dos_file_close(DosFile& file) {
    int handle = file.handle;
    file.handle = -1;
    if (handle < 0) {
        return;
    }
    DosError result = dos_close(handle);
    if (result != DOS_OK) {
        report_disk_error(disk_error_at(file.path, DiskAction::CLOSE, result));
    }
}

void dos_file_replace_whole(const char* path, const void* bytes, uint32_t count,
                            bool wait_for_medium) {
    WorkFileName work;
    DosFile file;
    std::string folder = folder_of(path);
    DosError created = dos_create_unique(folder.c_str(), 0, work.path, file.handle);
    if (created != DOS_OK) {
        file.handle = -1;
        report_disk_error(disk_error_at(folder, DiskAction::CREATE, created));
    }
    dos_file_write(file, bytes, count);
    if (wait_for_medium) {
        report_if_failed(dos_commit(file.handle), work.path, DiskAction::WRITE);
    }
    dos_file_close(file);
    report_if_failed(dos_replace(work.path.c_str(), path), path, DiskAction::REPLACE);
    work.placed = true;
}
