#include "verbs/verb_session.h"

#include "catalog/catalogue_lock.h"
#include "platform/disk/image/packed_medium.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/disk/medium/drive_medium.h"
#include "platform/host/command_output.h"
#include "platform/host/system.h"
#include "startup/environment_check.h"

#include <cstdint>
#include <cstdio>

namespace {

const char* critical_error_cause(int error_code) {
    switch (error_code) {
    case CRIT_WRITE_PROTECTED:
        return "the medium is write-protected";
    case CRIT_NOT_READY:
        return "not ready: missing or unreadable";
    case CRIT_UNKNOWN_MEDIA:
        return "unknown media: no FAT12 or FAT16 volume";
    default:
        return "general failure: a read or a write failed, or the image ends early";
    }
}

// No one to ask: a write-protected marker write goes on without the marker, as a full
// root directory does; anything else abandons the source at hand.
int answer_critical_error(int error_code, uint16_t device_info) {
    if (error_code == CRIT_WRITE_PROTECTED && marker_write_in_progress()) {
        note_marker_write_refused();
        return CRIT_ANSWER_FAIL;
    }
    // The slot of the source that failed.
    int slot = (device_info & DEVICE_INFO_DRIVE) + 1;
    DiskError error;
    error.drive = slot;
    error.action = DiskAction::DEVICE;
    error.detail = critical_error_cause(error_code);
    // A compressed, archived, ImageDisk or hard-disk image source says what is wrong with it.
    std::string packed = medium_refusal(slot);
    if (!packed.empty()) {
        error.detail += " (" + packed + ")";
    }
    report_disk_error(error);
}

void ignore_break() {}

} // namespace

std::string catalogue_busy_text(const CatalogueBusy& busy) {
    std::string text = "the catalogue is busy";
    if (busy.holder_pid > 0) {
        text += ": process " + std::to_string(busy.holder_pid) + " holds it";
    }
    return text + " (--wait SECONDS waits longer)";
}

void tell_catalogue_busy(const CatalogueBusy& busy) {
    std::fprintf(stderr, "tamsolin: %s\n", catalogue_busy_text(busy).c_str());
}

int open_verb_session() {
    end_quietly_on_closed_pipe();
    int code = check_environment(stderr);
    if (code != 0) {
        return code;
    }
    // Each failure travels in the exception that ends its operation, to be told there.
    install_disk_error_reporter(nullptr);
    dos_set_handlers({nullptr, ignore_break, answer_critical_error});
    return 0;
}

std::string failure_text(const DiskOperationAbandoned& abandoned) {
    std::string cause = abandon_cause(abandoned);
    return cause.empty() ? "disk operation error" : cause;
}

OpenedSource::OpenedSource(const std::string& path, int partition)
    : opened(MediumSource{path, partition}) {}

ScanMedium OpenedSource::medium() const {
    return {static_cast<int16_t>(opened.slot)};
}
