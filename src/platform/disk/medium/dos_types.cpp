#include "platform/disk/medium/dos_types.h"

#include <cerrno>

const char* dos_error_text(DosError error) {
    switch (error) {
    case DOS_OK:
        return "no error";
    case DOS_ERR_INVALID_FUNCTION:
        return "invalid function";
    case DOS_ERR_FILE_NOT_FOUND:
        return "file not found";
    case DOS_ERR_PATH_NOT_FOUND:
        return "path not found";
    case DOS_ERR_TOO_MANY_FILES:
        return "too many open files";
    case DOS_ERR_ACCESS_DENIED:
        return "access denied";
    case DOS_ERR_INVALID_HANDLE:
        return "invalid handle";
    case DOS_ERR_NO_MEMORY:
        return "not enough memory";
    case DOS_ERR_INVALID_DRIVE:
        return "invalid drive";
    case DOS_ERR_NO_MORE_FILES:
        return "no more files";
    case DOS_ERR_GENERAL_FAILURE:
        return "device error";
    case DOS_ERR_DISK_FULL:
        return "the disk is full";
    case DOS_ERR_FILE_EXISTS:
        return "file exists";
    case DOS_ERR_FAIL:
        return "failed after a device error";
    }
    return "unknown error";
}

DosError dos_error_of_errno(int error) {
    switch (error) {
    case ENOENT:
        return DOS_ERR_FILE_NOT_FOUND;
    case ENOTDIR:
        return DOS_ERR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
        return DOS_ERR_TOO_MANY_FILES;
    case ENOMEM:
        return DOS_ERR_NO_MEMORY;
    case EEXIST:
        return DOS_ERR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
        return DOS_ERR_DISK_FULL;
    case EIO:
    case ENXIO:
    case ENODEV:
        return DOS_ERR_GENERAL_FAILURE;
    default:
        return DOS_ERR_ACCESS_DENIED;
    }
}
