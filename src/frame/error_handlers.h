// The program's answers to disk failures: the " Disk operation error !" report and the
// critical-error questions, and the swap between the system's handlers and these.
#pragma once

#include "platform/system.h"

#include <cstdint>

// Shows " Disk operation error !"; installed as the disk error reporter.
void show_disk_error();

int critical_error_handler(int error_code, uint16_t device_info);
void break_handler();
// Installs the handler set whose turn it is: the system's first, then the program's.
void swap_dos_handlers();
extern DosHandlerSet system_handlers;
extern DosHandlerSet program_handlers;
