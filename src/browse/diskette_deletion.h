// Taking a deleted entry off the diskette itself: a disk's marker, or a catalogued file.
// Both act only on the diskette that carries the entry's marker.
#pragma once

#include <cstdint>

// Whether a catalogued place can name a file on a diskette: `dir_path` "\" or "\DIR\SUB\",
// every folder and the name a DOS short name. Records come from a file anyone can write;
// "..", "/", runs of "\" or control characters never reach the drive.
bool is_sound_catalogued_path(const char* dir_path, const char* name);

// After a disk left the catalogue: asks, then removes the marker from the diskette of
// that disk only, as often as the user changes diskettes.
void offer_marker_removal(const char* disk_id);
// Asks, checks the diskette's marker, clears the file's attributes and deletes it. 1 when
// the file is gone from the diskette, 0 otherwise (a disk error has been reported).
int16_t delete_file_from_diskette(const char* dir_path, const char* name, const char* disk_id);
// The disk's record measured anew after a file left the diskette; a disk error ends only
// this step.
void measure_disk_again(const char* disk_id);
