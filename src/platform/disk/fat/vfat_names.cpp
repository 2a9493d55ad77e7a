#include "platform/disk/fat/vfat_names.h"

#include "platform/base/little_endian.h"

#include <algorithm>

namespace {

// A long-name entry: its order (0x40 on the last piece), 13 UTF-16 units in three runs, the
// attributes of a long name and the checksum of the short name it belongs to.
constexpr int LDIR_Ord = 0;
constexpr int LDIR_Attr = 11;
constexpr int LDIR_Chksum = 13;
constexpr int SHORT_NAME_BYTES = 11;
constexpr uint8_t LONG_NAME_ATTRIBUTES = 0x0F;
constexpr uint8_t ATTRIBUTE_BITS = 0x3F;
constexpr uint8_t DELETED_MARK = 0xE5;
constexpr int LFN_LAST_PIECE = 0x40;
constexpr int LFN_ORDER_MASK = 0x1F;
// 255 UTF-16 units and their end take 20 pieces of 13; no long name has more.
constexpr uint32_t LFN_PIECES_MOST = 20;
constexpr size_t LFN_UNITS_MOST = 255;
constexpr int LFN_UNIT_OFFSETS[] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
constexpr char16_t LFN_END = 0x0000;
constexpr char32_t REPLACEMENT = 0xFFFD;

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool is_high_surrogate(char32_t c) {
    return c >= 0xD800 && c < 0xDC00;
}

bool is_low_surrogate(char32_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

} // namespace

uint8_t vfat_name_checksum(const uint8_t* name) {
    uint8_t sum = 0;
    for (int i = 0; i < SHORT_NAME_BYTES; ++i) {
        sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + name[i]);
    }
    return sum;
}

std::string utf16_to_utf8(const std::u16string& units) {
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (is_high_surrogate(c) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (is_high_surrogate(c) || is_low_surrogate(c)) {
            c = REPLACEMENT;
        }
        append_utf8(out, c);
    }
    return out;
}

std::string vfat_long_name(const uint8_t* short_entry, const EntryBefore& entry_before) {
    uint8_t checksum = vfat_name_checksum(short_entry);
    std::u16string units;
    for (uint32_t order = 1; order <= LFN_PIECES_MOST; ++order) {
        const uint8_t* entry = entry_before(order);
        if (!entry || (entry[LDIR_Attr] & ATTRIBUTE_BITS) != LONG_NAME_ATTRIBUTES ||
            entry[LDIR_Ord] == DELETED_MARK || entry[LDIR_Ord] == 0 ||
            entry[LDIR_Chksum] != checksum ||
            static_cast<uint32_t>(entry[LDIR_Ord] & LFN_ORDER_MASK) != order) {
            return "";
        }
        for (int offset : LFN_UNIT_OFFSETS) {
            units += static_cast<char16_t>(load_16(entry + offset));
        }
        if (entry[LDIR_Ord] & LFN_LAST_PIECE) {
            return utf16_to_utf8(units.substr(0, std::min(units.find(LFN_END), LFN_UNITS_MOST)));
        }
    }
    return "";
}
