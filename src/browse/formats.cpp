#include "browse/formats.h"

#include <cstdio>
#include <cstring>

namespace {

void put_two_digits(char* out, unsigned value) {
    out[0] = static_cast<char>('0' + value / 10 % 10);
    out[1] = static_cast<char>('0' + value % 10);
}

char lower_ascii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr int BASE_COLUMNS = 8;
constexpr int EXTENSION_COLUMN = 8;
constexpr int EXTENSION_LIMIT = 3;

} // namespace

void format_capacity(uint16_t capacity_kb, char out[9]) {
    std::memset(out, ' ', 8);
    out[8] = 0;
    out[7] = 'B';
    char digits[8];
    int length = std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(capacity_kb));
    if (capacity_kb < 1000) {
        std::memcpy(out + 2, digits, static_cast<size_t>(length));
        out[6] = 'k';
        return;
    }
    out[6] = 'M';
    if (length == 5) {
        // Tens of megabytes keep both integer digits: 20480 gives " 20.4 MB".
        out[1] = digits[0];
        out[2] = digits[1];
        out[3] = '.';
        out[4] = digits[2];
    } else if (digits[2] == '0') {
        out[2] = digits[0];
        out[3] = '.';
        out[4] = digits[1];
    } else {
        out[1] = digits[0];
        out[2] = '.';
        out[3] = digits[1];
        out[4] = digits[2];
    }
}

void format_display_name(const char* name, char out[13]) {
    std::memset(out, ' ', 12);
    out[12] = 0;
    const char* dot = std::strchr(name, '.');
    int base_length = dot ? static_cast<int>(dot - name) : static_cast<int>(std::strlen(name));
    if (base_length > BASE_COLUMNS) {
        base_length = BASE_COLUMNS; // DOS names never have more; keep the extension's place
    }
    std::memcpy(out, name, static_cast<size_t>(base_length));
    int end = BASE_COLUMNS;
    if (dot) {
        out[EXTENSION_COLUMN] = '.';
        int i = 0;
        for (; i < EXTENSION_LIMIT && dot[1 + i]; ++i) {
            out[EXTENSION_COLUMN + 1 + i] = dot[1 + i];
        }
        end = EXTENSION_COLUMN + 1 + i;
    }
    out[end] = 0;
    for (int i = 0; i < end; ++i) {
        out[i] = lower_ascii(out[i]);
    }
}

void format_dos_date(uint16_t date, char out[9]) {
    std::memcpy(out, "--------", 9);
    put_two_digits(out, (date >> 5) & 0x0F);
    put_two_digits(out + 3, date & 0x1F);
    put_two_digits(out + 6, ((date >> 9) + 1980) % 100);
}

void format_row_number(uint32_t value, char out[10]) {
    constexpr uint32_t LARGEST = 999999999u;
    std::snprintf(out, 10, "%u", static_cast<unsigned>(value > LARGEST ? LARGEST : value));
}
