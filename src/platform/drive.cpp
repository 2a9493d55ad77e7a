// Placeholder drive layer: drives are found, but no medium can be read yet.
#include "platform/drive.h"

#include "platform/system.h"

#include <string>
#include <sys/stat.h>

// Drive 3 becomes the letter C, so TAMSOLIN_DRIVE_C is looked up first and then the entry drives/C
// in the program's folder.
bool drive_exists(int drive) {
    if (drive < 1 || drive > 15) {
        return false;
    }
    char letter = static_cast<char>('A' + drive - 1);
    std::string variable = std::string("TAMSOLIN_DRIVE_") + letter;
    if (!host_env(variable.c_str()).empty()) {
        return true;
    }
    std::string link = host_program_dir() + "drives/" + letter;
    struct stat info {};
    // lstat does not follow the link, so a drive whose target is absent still exists.
    return ::lstat(link.c_str(), &info) == 0;
}

// No open or create here succeeds, so no handle can come from this layer: calls by path answer
// invalid drive, and calls by handle answer invalid handle.
int drive_open(int, const char*, int, int&) {
    return DOS_ERR_INVALID_DRIVE;
}
int drive_create(int, const char*, uint8_t, int&) {
    return DOS_ERR_INVALID_DRIVE;
}
int drive_read(int, void*, uint32_t, uint32_t& done) {
    // Set even on refusal, so the caller does not read a leftover count.
    done = 0;
    return DOS_ERR_INVALID_HANDLE;
}
int drive_write(int, const void*, uint32_t, uint32_t& done) {
    done = 0;
    return DOS_ERR_INVALID_HANDLE;
}
int drive_seek(int, int32_t, int, uint32_t&) {
    return DOS_ERR_INVALID_HANDLE;
}
int drive_close(int) {
    return DOS_ERR_INVALID_HANDLE;
}
int drive_delete(int, const char*) {
    return DOS_ERR_INVALID_DRIVE;
}
int drive_rename(int, const char*, const char*) {
    return DOS_ERR_INVALID_DRIVE;
}
int drive_get_attributes(int, const char*, uint8_t&) {
    return DOS_ERR_INVALID_DRIVE;
}
int drive_set_attributes(int, const char*, uint8_t) {
    return DOS_ERR_INVALID_DRIVE;
}
int drive_find_first(int, const char*, uint8_t, DosFindData&) {
    return DOS_ERR_INVALID_DRIVE;
}
int drive_find_next(DosFindData&) {
    // Ends a search loop in the ordinary way instead of reporting a drive error.
    return DOS_ERR_NO_MORE_FILES;
}
int drive_get_free_space(int, DiskFreeSpace&) {
    return DOS_ERR_INVALID_DRIVE;
}
int drive_absolute_read(int, uint32_t, int, uint8_t*, uint32_t) {
    return DOS_ERR_INVALID_DRIVE;
}
