#include "platform/disk/disk_error.h"

namespace {

DiskErrorReporter reporter = nullptr;
bool marker_writing = false;

} // namespace

void install_disk_error_reporter(DiskErrorReporter installed) {
    reporter = installed;
}

void abandon_disk_operation() {
    // With no runner around the operation the exception still unwinds to the menu loop's
    // guard, so the command ends instead of the program.
    throw DiskOperationAbandoned{};
}

void report_disk_error() {
    if (reporter) {
        reporter();
    }
    abandon_disk_operation();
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
