#include "platform/disk/medium/disk_error.h"

#include "platform/disk/medium/drive_number.h"

namespace {

// Who hears of failures, and the marker write under way: the program's, set at its start.
struct DiskErrorState {
    DiskErrorReporter reporter = nullptr;
    bool marker_writing = false;
    bool marker_refused = false;
};
DiskErrorState state;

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
    case DiskAction::DEVICE:
        break;
    }
    return "disk operation failed on";
}

} // namespace

DiskError disk_error_at(const std::string& path, DiskAction action, DosError cause,
                        const char* detail) {
    DiskError error;
    const char* rest = nullptr;
    error.drive = drive_of_path(path.c_str(), rest);
    error.path = path;
    error.action = action;
    error.cause = cause;
    if (detail) {
        error.detail = detail;
    }
    return error;
}

std::string disk_error_line(const DiskError& error) {
    if (error.action == DiskAction::DEVICE) {
        return error.detail;
    }
    std::string line = action_words(error.action);
    line += ' ';
    if (is_medium_slot(error.drive)) {
        // The slot's root means nothing to the reader, who named the source itself.
        const char* rest = nullptr;
        drive_of_path(error.path.c_str(), rest);
        line += *rest != '\0' ? rest : "the medium";
    } else if (!error.path.empty()) {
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
    } else if (!error.detail.empty()) {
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
        return error.detail == DISK_ERROR_SHORT_WRITE ? DiskFailure::DISK_FULL : DiskFailure::OTHER;
    default:
        return DiskFailure::OTHER;
    }
}

std::string abandon_cause(const DiskOperationAbandoned& abandoned) {
    return abandoned.error ? disk_error_line(*abandoned.error) : std::string();
}

void install_disk_error_reporter(DiskErrorReporter installed) {
    state.reporter = installed;
}

void abandon_disk_operation() {
    // With no runner around the operation the exception still unwinds to the menu loop's
    // guard, so the command ends instead of the program.
    throw DiskOperationAbandoned{};
}

void report_disk_error(const DiskError& error) {
    if (state.reporter) {
        state.reporter(error);
    }
    throw DiskOperationAbandoned{error};
}

void report_if_failed(DosError result, const std::string& path, DiskAction action) {
    if (result != DOS_OK) {
        report_disk_error(disk_error_at(path, action, result));
    }
}

bool marker_write_in_progress() {
    return state.marker_writing;
}

void note_marker_write_refused() {
    state.marker_refused = true;
}

bool marker_write_refused() {
    return state.marker_refused;
}

MarkerWriteScope::MarkerWriteScope() {
    state.marker_writing = true;
    state.marker_refused = false;
}

MarkerWriteScope::~MarkerWriteScope() {
    state.marker_writing = false;
}
