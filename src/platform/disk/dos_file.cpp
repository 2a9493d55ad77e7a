#include "platform/disk/dos_file.h"

#include "platform/disk/disk_error.h"
#include "platform/disk/dos_files.h"

DosFile::~DosFile() {
    if (handle >= 0) {
        dos_close(handle);
    }
}

void dos_file_open(DosFile& file, const char* path, int mode) {
    file.path = path;
    DosError result = dos_open(path, mode, file.handle);
    if (result != DOS_OK) {
        // Keeps the destructor from closing a handle that was never opened.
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
        // A short write can arrive with DOS_OK; the error line then falls back on the detail text.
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
    // Cleared before closing, so that when a failed close throws, the destructor does not close
    // the same handle again.
    file.handle = -1;
    if (handle < 0) {
        return;
    }
    DosError result = dos_close(handle);
    if (result != DOS_OK) {
        report_disk_error(disk_error_at(file.path, DiskAction::CLOSE, result));
    }
}
