/*
 * Chooses the course for a new disk from four facts, with the order of the tests settling which
 * one wins when several hold.
 */
#include "register/new_disk_decision.h"

NewDiskDecision decide_new_disk(bool marker_found, bool new_id_registered, bool same_id,
                                bool old_id_registered) {
    if (!marker_found) {
        return new_id_registered ? NEW_DISK_ASK_OVERWRITE : NEW_DISK_REGISTER;
    }
    if (new_id_registered && same_id) {
        return NEW_DISK_ALREADY_REGISTERED;
    }
    // Tested before the overwrite question: with marker AB and typed ID CD both registered, the
    // answer is the other disk, not an overwrite.
    if (old_id_registered) {
        return NEW_DISK_OTHER_DISK;
    }
    return new_id_registered ? NEW_DISK_ASK_OVERWRITE : NEW_DISK_REGISTER;
}
