// Asking the user which disk is meant, by its ID typed in the line editor.
#pragma once

#include "catalog/records.h"
#include "register/remembered_images.h"

#include <optional>

// Up to four letters and digits, trimmed and in upper case. True with the ID of a
// registered disk in `id`; false when the user gave up (Esc or no text), when the disk is
// not registered (the user has been told) or when the catalogue could not be read.
bool ask_registered_disk_id(char id[DISK_ID_SIZE]);

// The question of a command whose diskette names itself, asked when the drive is empty: true
// with the ID of a registered disk, or with no ID when the user has put the diskette in
// meanwhile (the command goes on with the drive as it is then, as Repeat at " Drive A: is
// not ready !" does); false when the command is to end (Esc, or a disk that is not
// registered, which the user has been told).
bool ask_disk_of_empty_drive(char id[DISK_ID_SIZE]);

// For a command whose diskette names itself by its marker, once the user said it is in the
// current drive: when the drive holds no medium at all and the catalogue remembers images,
// asks which disk it is and puts that disk's remembered image in the drive (`held`) while
// the image is still there unchanged; otherwise the drive stays empty and the user inserts
// the diskette as ever. An empty answer goes on with the drive as it is then, the user
// having inserted the diskette meanwhile. False when the command is to end: the user gave
// up (Esc) or named a disk that is not registered.
bool hold_asked_image_in_empty_drive(std::optional<RememberedImageInDrive>& held);
