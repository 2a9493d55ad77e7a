// The standard printer. A report goes, as one job, to the standard input of the command
// in TAMSOLIN_PRINTER (run by /bin/sh -c), or of lpr when that variable is unset and lpr
// is on PATH. The printer is ready when such a command can be started. A command that
// takes nothing, or does not end, for the time limit has stopped: the job fails and the
// command is ended, so a hung printer never hangs the program.
#pragma once

#include <cstdint>

// Starts a job; false (printer not ready) when there is no command or it cannot start.
bool printer_start_job();
// False when the command no longer takes input or took nothing for the time limit.
bool printer_write(const void* data, uint32_t count);
// Ends the job and waits, at most the time limit, for the command; true when it took
// everything and exited with 0.
bool printer_end_job();

// Tests use a short limit; 0 or less gives back the usual one.
void set_printer_time_limit_for_tests(int milliseconds);
