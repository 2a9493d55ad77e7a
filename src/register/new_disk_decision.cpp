#include "register/new_disk_decision.h"

NewDiskDecision decide_new_disk(bool marker_found, bool new_id_registered, bool same_id,
                                bool old_id_registered) {
    if (!marker_found) {
        return new_id_registered ? NewDiskDecision::ASK_OVERWRITE : NewDiskDecision::REGISTER;
    }
    if (new_id_registered && same_id) {
        return NewDiskDecision::ALREADY_REGISTERED;
    }
    if (old_id_registered) {
        return NewDiskDecision::OTHER_DISK;
    }
    return new_id_registered ? NewDiskDecision::ASK_OVERWRITE : NewDiskDecision::REGISTER;
}
