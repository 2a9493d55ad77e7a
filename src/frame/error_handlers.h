// The program's answers to disk failures: the " Disk operation error !" report and the
// critical-error questions. Installed as the program's handler set (platform/host/system.h).
#pragma once

#include "platform/disk/medium/disk_error.h"
#include "platform/host/system.h"

#include <cstdint>

// Shows " Disk operation error !", followed on the same line by what failed when it was a
// full disk, a device error or access denied; installed as the disk error reporter.
void show_disk_error(const DiskError& error);

int critical_error_handler(int error_code, uint16_t device_info);
void break_handler();
