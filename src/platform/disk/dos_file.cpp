#include "platform/disk/dos_file.h"

#include "platform/disk/disk_error.h"
#include "platform/disk/dos_files.h"

DosFile::~DosFile() {
    if (handle >= 0) {
        dos_close(handle);
    }
}

void dos_file_open(DosFile& file, const char* path, int mode) {
    if (dos_open(path, mode, file.handle) != DOS_OK) {
        file.handle = -1;
        report_disk_error();
    }
}

void dos_file_create(DosFile& file, const char* path, uint8_t attributes) {
    if (dos_create(path, attributes, file.handle) != DOS_OK) {
        file.handle = -1;
        report_disk_error();
    }
}

uint32_t dos_file_read(DosFile& file, void* buffer, uint32_t count) {
    uint32_t done = 0;
    if (dos_read(file.handle, buffer, count, done) != DOS_OK) {
        report_disk_error();
    }
    return done;
}

void dos_file_write(DosFile& file, const void* buffer, uint32_t count) {
    uint32_t done = 0;
    if (dos_write(file.handle, buffer, count, done) != DOS_OK || done != count) {
        report_disk_error();
    }
}

uint32_t dos_file_seek(DosFile& file, int32_t offset, int whence) {
    uint32_t position = 0;
    if (dos_seek(file.handle, offset, whence, position) != DOS_OK) {
        report_disk_error();
    }
    return position;
}

void dos_file_close(DosFile& file) {
    int handle = file.handle;
    file.handle = -1;
    if (handle >= 0 && dos_close(handle) != DOS_OK) {
        report_disk_error();
    }
}
