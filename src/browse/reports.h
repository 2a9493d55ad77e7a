// F6 and F7 of the lists: the disk report and the file report, printed or written to a
// list file, straight from the database files.
#pragma once

#include "browse/list_filter.h"

#include <cstdint>
#include <span>

// The DOS standard printer handle; reports write to it and never close it.
constexpr int PRINTER_HANDLE = 4;

void print_disk_list();
void export_disk_list();
void print_file_list(FileListMode mode, const char* key);
void export_file_list(FileListMode mode, const char* key);

// Each writes the whole report to an open handle and closes it unless it is the printer.
// A disk error is reported and ends the report; what was written stays written.
void write_disk_report(int handle);
void write_file_report(int handle, FileListMode mode, const char* key);

// Starts a printer job when the printer can take one.
bool printer_ready();

// The list file name offered by F7 in a file list; 13 bytes of `out` suffice for any.
void default_list_file_name(FileListMode mode, const char* key, std::span<char> out);
