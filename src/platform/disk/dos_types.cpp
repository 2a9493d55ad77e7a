/*
 * Maps each DosError to a fixed English phrase through one switch; the strings are literals, so
 * callers neither free nor change them.
 */
#include "platform/disk/dos_types.h"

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
    case DOS_ERR_FILE_EXISTS:
        return "file exists";
    case DOS_ERR_FAIL:
        return "failed after a device error";
    }
    // Reached only by a number without an enumerator, such as 7; with no default label, compilers
    // can warn about unhandled codes.
    return "unknown error";
}
