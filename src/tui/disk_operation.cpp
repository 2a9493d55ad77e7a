#include "tui/disk_operation.h"

#include "tui/dialogs.h"

BusyIndicator::BusyIndicator() {
    set_status(StatusIndicator::WAIT);
}

BusyIndicator::~BusyIndicator() {
    set_status(StatusIndicator::READY);
}
