#include "platform/disk/medium/drive_number.h"

#include "platform/base/ascii_text.h"

#include <cctype>

namespace {

constexpr char FIRST_SLOT_DIGIT = '1';

} // namespace

bool is_mapped_drive(int drive) {
    return drive >= 1 && drive <= LAST_MAPPED_DRIVE;
}

bool is_medium_slot(int drive) {
    return drive >= FIRST_MEDIUM_SLOT && drive < DRIVE_NUMBERS;
}

std::string drive_root(int drive) {
    char first = is_medium_slot(drive)
                     ? static_cast<char>(FIRST_SLOT_DIGIT + drive - FIRST_MEDIUM_SLOT)
                     : static_cast<char>('A' + drive - 1);
    return {first, ':'};
}

int drive_of_path(const char* path, const char*& rest) {
    rest = path;
    if (path[0] == '\0' || path[1] != ':') {
        return 0;
    }
    auto first = static_cast<unsigned char>(path[0]);
    int drive = 0;
    if (std::isalpha(first)) {
        drive = upper_ascii(path[0]) - 'A' + 1;
    } else if (first >= FIRST_SLOT_DIGIT && first < FIRST_SLOT_DIGIT + MEDIUM_SLOTS) {
        drive = FIRST_MEDIUM_SLOT + (first - FIRST_SLOT_DIGIT);
    } else {
        return 0;
    }
    rest = path + 2;
    return drive;
}
