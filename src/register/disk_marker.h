// The marker file that identifies a registered diskette: an empty file VRQ<ID> in the
// root of the medium, read-only, hidden, system and archive. The medium is the diskette in
// the current drive unless the caller names another.
#pragma once

#include "platform/disk/medium/dos_types.h"
#include "register/scan_medium.h"

#include <cstdint>

// Room for the ID part of a marker name: up to five characters and the NUL.
constexpr int MARKER_ID_SIZE = 6;
constexpr uint8_t MARKER_ATTRIBUTES = 0x27;

// True when the root carries a marker; id_out receives the name after "VRQ" (the first
// marker the directory search returns). Shows WAIT while it looks.
bool find_disk_marker(char id_out[MARKER_ID_SIZE], const ScanMedium& medium = current_medium());
// The same search with nothing shown, for callers without a screen.
bool read_disk_marker(char id_out[MARKER_ID_SIZE], const ScanMedium& medium = current_medium());
// Creates (or truncates) the marker and gives it its attributes, showing WAIT meanwhile. A
// write-protected diskette gets the Retry/Abort question; Abort abandons the command. False
// when the create failed without a device error (a full root directory, for example).
bool create_disk_marker(const char* disk_id, const ScanMedium& medium = current_medium());
// The same with nothing shown: the create call's DOS result. A write-protected diskette
// goes to the critical-error handler as a marker write.
DosError write_disk_marker(const char* disk_id, const ScanMedium& medium = current_medium());
// Deletes the marker of disk_id; a marker that cannot be deleted is a disk error.
void remove_disk_marker(const char* disk_id, const ScanMedium& medium = current_medium());
// The same for a marker whose write may not have gone through: one that is not there is
// already off.
void take_off_disk_marker(const char* disk_id, const ScanMedium& medium = current_medium());
// Sets a file's attributes; failure is ignored.
void set_file_attributes(const char* path, uint8_t attributes);
