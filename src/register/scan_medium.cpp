#include "register/scan_medium.h"

#include "platform/disk/medium/drive_number.h"
#include "settings/drives.h"

ScanMedium current_medium() {
    return {current_drive};
}

std::string medium_root(const ScanMedium& medium) {
    return drive_root(medium.drive);
}
