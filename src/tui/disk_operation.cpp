/*
 * Switches the bottom-bar status on construction and destruction, so an exception restores READY
 * too.
 */
#include "tui/disk_operation.h"

#include "tui/dialogs.h"

BusyIndicator::BusyIndicator() {
    set_status(1);
}

BusyIndicator::~BusyIndicator() {
    set_status(0);
}
