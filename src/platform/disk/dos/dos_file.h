// A file opened through the DOS services for one operation. Every failure is a disk
// error (report_disk_error); the destructor closes the file on the way out of an
// abandoned operation.
#pragma once

#include <cstdint>
#include <string>

struct DosFile {
    int handle = -1;
    std::string path; // for the report of a failure

    DosFile() = default;
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;
    ~DosFile();
};

void dos_file_open(DosFile& file, const char* path, int mode);
void dos_file_create(DosFile& file, const char* path, uint8_t attributes);
// Reads up to count bytes; returns how many arrived (fewer only at the end of the file).
uint32_t dos_file_read(DosFile& file, void* buffer, uint32_t count);
// Writes all count bytes; anything less is a disk error.
void dos_file_write(DosFile& file, const void* buffer, uint32_t count);
uint32_t dos_file_seek(DosFile& file, int32_t offset, int whence);
void dos_file_close(DosFile& file);
// Writes a host file whole in one step: the bytes go to a work file beside it, reach the
// medium (unless wait_for_medium is false), and the work file is renamed over `path`, so
// `path` holds the old content or the new one at every moment. A link at `path` is
// replaced, never written through; the work file goes again when a step fails.
void dos_file_replace_whole(const char* path, const void* bytes, uint32_t count,
                            bool wait_for_medium = true);
