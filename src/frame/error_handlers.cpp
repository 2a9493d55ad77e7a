#include "frame/error_handlers.h"

#include "platform/disk/medium/disk_error.h"
#include "tui/dialogs.h"

namespace {

// What follows " Disk operation error !" on the same line.
const char* failure_words(DiskFailure kind) {
    switch (kind) {
    case DiskFailure::DISK_FULL:
        return " The disk is full.";
    case DiskFailure::DEVICE_ERROR:
        return " Device error.";
    case DiskFailure::ACCESS_DENIED:
        return " Access denied.";
    case DiskFailure::OTHER:
        break;
    }
    return "";
}

} // namespace

void show_disk_error(const DiskError& error) {
    set_status(StatusIndicator::READY);
    message_box(" Disk operation error !", failure_words(disk_failure_kind(error)), "");
}

int critical_error_handler(int error_code, uint16_t device_info) {
    set_status(StatusIndicator::READY);
    char drive[3] = {0, 0, 0};
    if (!(device_info & DEVICE_INFO_NOT_A_DISK)) {
        drive[0] = static_cast<char>('A' + (device_info & DEVICE_INFO_DRIVE));
        drive[1] = ':';
    }
    bool retry = false;
    if (error_code == CRIT_WRITE_PROTECTED && marker_write_in_progress()) {
        retry = ask_buttons(" Disk ", drive, " is write-protected ! ",
                            "[  ~Retry  ][  @~Abort  ]") == 1;
    } else if (error_code == CRIT_WRITE_PROTECTED) {
        retry = ask_pair(" Disk ", drive, " is write protected !", ButtonPair::REPEAT_CANCEL) ==
                PairAnswer::FIRST;
    } else if (error_code == CRIT_NOT_READY) {
        retry = ask_pair(" Drive ", drive, " is not ready !", ButtonPair::REPEAT_CANCEL) ==
                PairAnswer::FIRST;
    } else {
        retry = ask_pair(" Disk operation error !", "", "", ButtonPair::REPEAT_CANCEL) ==
                PairAnswer::FIRST;
    }
    set_status(StatusIndicator::WAIT);
    if (retry) {
        return CRIT_ANSWER_RETRY;
    }
    set_status(StatusIndicator::READY);
    abandon_disk_operation();
}

void break_handler() {}
