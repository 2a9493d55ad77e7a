// What every command-line verb sets up before it touches the catalogue: the program folder
// and its database files found and checked as the menu program finds them, drive A: as
// the one drive, and disk failures turned into one line of text instead of dialogs.
#pragma once

#include <string>

constexpr int EXIT_REFUSED = 2; // a disk ID or a text the catalogue cannot take

// Checks the program folder and its files, telling what fails on standard error. Returns
// 0 to go on, or the exit code to end with.
int open_verb_session();

struct CatalogueBusy;
// The line that tells a verb gave up waiting for the catalogue, naming the holder.
void tell_catalogue_busy(const CatalogueBusy& busy);
// The same as the cause of a source that failed: "the catalogue is busy: ...".
std::string catalogue_busy_text(const CatalogueBusy& busy);

// The last disk failure told since the last call of forget_disk_failure, as one line
// without the source ("drive not ready"); empty when none came.
const std::string& last_disk_failure();
void forget_disk_failure();
// Whether a marker write met a write-protected medium since forget_disk_failure.
bool marker_write_refused();

// Makes drive A: stand for the host path: the next access reads that source, a hard-disk
// image through its partition `partition` (0: its first FAT12/FAT16 one).
void insert_source(const std::string& path, int partition = 0);
