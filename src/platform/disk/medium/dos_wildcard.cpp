#include "platform/disk/medium/dos_wildcard.h"

#include "platform/base/ascii_text.h"
#include "platform/disk/medium/dos_types.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

constexpr int NAME_PART = 8;
constexpr int EXT_PART = 3;

// Copies one part of a name into `out` (width bytes, already blank); '*' ends the part.
void fill_part(const std::string& part, uint8_t* out, int width) {
    int column = 0;
    for (char c : part) {
        if (column == width) {
            break;
        }
        if (c == '*') {
            while (column < width) {
                out[column++] = '?';
            }
            break;
        }
        out[column++] = static_cast<uint8_t>(upper_ascii(c));
    }
}

bool is_short_name_char(unsigned char c) {
    if (c >= 128) {
        return true;
    }
    if (std::isalnum(c)) {
        return true;
    }
    return c != 0 && std::strchr("$%'-_@~`!(){}^#&", c) != nullptr;
}

} // namespace

void dos_name_to_fcb(const std::string& name, uint8_t fcb[DOS_NAME_BYTES]) {
    std::memset(fcb, ' ', DOS_NAME_BYTES);
    if (name == "." || name == "..") {
        std::copy(name.begin(), name.end(), fcb);
        return;
    }
    size_t dot = name.find('.');
    fill_part(name.substr(0, dot), fcb, NAME_PART);
    if (dot != std::string::npos) {
        fill_part(name.substr(dot + 1), fcb + NAME_PART, EXT_PART);
    }
}

std::string dos_fcb_to_name(const uint8_t fcb[DOS_NAME_BYTES]) {
    std::string name;
    for (int i = 0; i < NAME_PART && fcb[i] != ' '; ++i) {
        // 05h stands for a first byte E5h, which would otherwise mean "deleted".
        name += static_cast<char>(i == 0 && fcb[i] == 0x05 ? 0xE5 : fcb[i]);
    }
    if (fcb[NAME_PART] != ' ') {
        name += '.';
        for (int i = NAME_PART; i < DOS_NAME_BYTES && fcb[i] != ' '; ++i) {
            name += static_cast<char>(fcb[i]);
        }
    }
    return name;
}

bool dos_fcb_matches(const uint8_t pattern[DOS_NAME_BYTES], const uint8_t name[DOS_NAME_BYTES]) {
    for (int i = 0; i < DOS_NAME_BYTES; ++i) {
        if (pattern[i] != '?' && pattern[i] != name[i]) {
            return false;
        }
    }
    return true;
}

bool dos_is_valid_name(const std::string& name, bool exact_case) {
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > NAME_PART || ext.size() > EXT_PART ||
        (dot != std::string::npos && ext.empty())) {
        return false;
    }
    for (char c : base + ext) {
        auto byte = static_cast<unsigned char>(c);
        if (!is_short_name_char(byte) || (exact_case && static_cast<unsigned char>(upper_ascii(
                                                            static_cast<char>(byte))) != byte)) {
            return false;
        }
    }
    return true;
}

bool dos_mask_accepts(uint8_t mask, uint8_t attributes) {
    if (mask == ATTR_VOLUME) {
        return (attributes & ATTR_VOLUME) != 0; // the label alone, as DOS looks it up
    }
    if (attributes & ATTR_VOLUME) {
        return (mask & ATTR_VOLUME) != 0;
    }
    uint8_t special = attributes & (ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY);
    return (special & ~mask) == 0;
}
