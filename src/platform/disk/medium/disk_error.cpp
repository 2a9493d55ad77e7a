#include "platform/disk/medium/disk_error.h"

#include "platform/base/ascii_text.h"

#include <cstring>

namespace {

DiskErrorReporter reporter = nullptr;
bool marker_writing = false;

const char* action_words(DiskAction action) {
    switch (action) {
    case DiskAction::OPEN:
        return "cannot open";
    case DiskAction::CREATE:
        return "cannot create";
    case DiskAction::READ:
        return "cannot read";
    case DiskAction::WRITE:
        return "cannot write";
    case DiskAction::SEEK:
        return "cannot seek in";
    case DiskAction::CLOSE:
        return "cannot close";
    case DiskAction::DELETE:
        return "cannot delete";
    case DiskAction::REPLACE:
        return "cannot replace";
    case DiskAction::ACCESS:
        break;
    }
    return "disk operation failed on";
}

} // namespace

DiskError disk_error_at(const std::string& path, DiskAction action, DosError cause,
                        const char* detail) {
    DiskError error;
    char letter = path.empty() ? '\0' : upper_ascii(path[0]);
    if (path.size() >= 2 && path[1] == ':' && letter >= 'A' && letter <= 'Z') {
        error.drive = letter - 'A' + 1;
    }
    error.path = path;
    error.action = action;
    error.cause = cause;
    error.detail = detail;
    return error;
}

std::string disk_error_line(const DiskError& error) {
    std::string line = action_words(error.action);
    line += ' ';
    if (!error.path.empty()) {
        line += error.path;
    } else if (error.drive > 0) {
        line += "drive ";
        line += static_cast<char>('A' + error.drive - 1); // the colon follows as the separator
    } else {
        line += "a file";
    }
    if (error.cause != DOS_OK) {
        line += ": ";
        line += dos_error_text(error.cause);
        line += " (DOS error " + std::to_string(static_cast<int>(error.cause)) + ")";
    } else if (error.detail) {
        line += ": ";
        line += error.detail;
    }
    return line;
}

DiskFailure disk_failure_kind(const DiskError& error) {
    switch (error.cause) {
    case DOS_ERR_DISK_FULL:
        return DiskFailure::DISK_FULL;
    case DOS_ERR_GENERAL_FAILURE:
    case DOS_ERR_FAIL:
        return DiskFailure::DEVICE_ERROR;
    case DOS_ERR_ACCESS_DENIED:
        return DiskFailure::ACCESS_DENIED;
    case DOS_OK:
        // Each file's copy of the text lies elsewhere: compared by its letters.
        return error.detail && std::strcmp(error.detail, DISK_ERROR_SHORT_WRITE) == 0
                   ? DiskFailure::DISK_FULL
                   : DiskFailure::OTHER;
    default:
        return DiskFailure::OTHER;
    }
}

void install_disk_error_reporter(DiskErrorReporter installed) {
    reporter = installed;
}

void abandon_disk_operation() {
    // With no runner around the operation the exception still unwinds to the menu loop's
    // guard, so the command ends instead of the program.
    throw DiskOperationAbandoned{};
}

void report_disk_error(const DiskError& error) {
    if (reporter) {
        reporter(error);
    }
    abandon_disk_operation();
}

void report_if_failed(DosError result, const std::string& path, DiskAction action) {
    if (result != DOS_OK) {
        report_disk_error(disk_error_at(path, action, result));
    }
}

bool marker_write_in_progress() {
    return marker_writing;
}

MarkerWriteScope::MarkerWriteScope() {
    marker_writing = true;
}

MarkerWriteScope::~MarkerWriteScope() {
    marker_writing = false;
}
