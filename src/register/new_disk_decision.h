// What New disk does with the typed ID and the marker found on the diskette.
#pragma once

#include <cstdint>

enum class NewDiskDecision : uint8_t {
    ALREADY_REGISTERED, // the diskette is this registered disk: use Update
    OTHER_DISK,         // the diskette is another registered disk: use Update
    ASK_OVERWRITE,      // the ID belongs to a disk in the catalogue
    REGISTER,
};

// same_id and old_id_registered count only when marker_found.
NewDiskDecision decide_new_disk(bool marker_found, bool new_id_registered, bool same_id,
                                bool old_id_registered);
