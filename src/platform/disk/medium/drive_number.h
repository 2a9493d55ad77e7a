// The numbers the drive layer knows a medium by: the letters A: to Z: (1 to 26), of which
// the drive map serves A: to O:, and above them the medium slots, each bound to one source
// by the OpenedMedium that holds it (drive_medium.h). No letter typed or mapped names a slot.
#pragma once

#include <string>

constexpr int LETTER_DRIVES = 26;     // A: to Z:
constexpr int LAST_MAPPED_DRIVE = 15; // O:, the last the drive map serves
constexpr int FIRST_MEDIUM_SLOT = LETTER_DRIVES + 1;
// Sources open at one time: a verb reads one, and looks at one more while it reads it.
constexpr int MEDIUM_SLOTS = 4;
// One past the highest number: the size of a table kept by drive number.
constexpr int DRIVE_NUMBERS = FIRST_MEDIUM_SLOT + MEDIUM_SLOTS;

bool is_mapped_drive(int drive);
bool is_medium_slot(int drive);

// The text that begins the DOS paths of the drive: "A:" for a letter, a digit and a colon
// for a slot ("1:" for the first), which names nothing on DOS.
std::string drive_root(int drive);
// The drive a DOS path begins with, `rest` set to what follows its colon; 0, with `rest`
// the whole path, for a host path.
int drive_of_path(const char* path, const char*& rest);
