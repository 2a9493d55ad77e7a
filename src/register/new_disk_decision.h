// What New disk does with the typed ID and the marker found on the diskette.
#pragma once

enum NewDiskDecision {
    NEW_DISK_ALREADY_REGISTERED, // the diskette is this registered disk: use Update
    NEW_DISK_OTHER_DISK,         // the diskette is another registered disk: use Update
    NEW_DISK_ASK_OVERWRITE,      // the ID belongs to a disk in the catalogue
    NEW_DISK_REGISTER,
};

// same_id and old_id_registered count only when marker_found.
NewDiskDecision decide_new_disk(bool marker_found, bool new_id_registered, bool same_id,
                                bool old_id_registered);
