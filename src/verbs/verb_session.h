// What every command-line verb sets up before it touches the catalogue: the program folder
// and its database files found and checked as the menu program finds them, and disk failures
// turned into one line of text instead of dialogs. A verb reads its sources through medium
// slots; it sets no drive, equipment or current drive.
#pragma once

#include "platform/disk/medium/drive_medium.h"
#include "register/scan_findings.h"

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

struct DiskOperationAbandoned;
// The failure that ended an operation as one line without the source ("not ready: missing
// or unreadable"), or "disk operation error" when it told none.
std::string failure_text(const DiskOperationAbandoned& abandoned);

// The source a verb reads, an image, a device or a folder named by its host path, open in a
// medium slot for as long as this lives, whatever the environment or the drive map put in the
// drives; a hard-disk image read through its partition `partition` (0: its first FAT12/FAT16
// one).
struct OpenedSource {
    explicit OpenedSource(const std::string& path, int partition = 0);
    ScanMedium medium() const;

    OpenedMedium opened;
};
