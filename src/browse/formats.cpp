/*
 * Writes numbers, dates and names as column text into the caller's buffers, without allocating.
 * Two tables built at compile time, digit pairs and lower-case letters, serve the routines that do
 * not go through snprintf. Except for format_ten_columns, the results end in a NUL.
 */
#include "browse/formats.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

// "00" to "99", so that numbers are written two digits at a time.
constexpr std::array<char, 200> make_digit_pairs() {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}
constexpr auto DIGIT_PAIRS = make_digit_pairs();

void put_two_digits(char* out, unsigned value) {
    // The remainder keeps the index inside the table; two characters are written and no NUL.
    std::memcpy(out, DIGIT_PAIRS.data() + 2 * (value % 100), 2);
}

// A to Z to a to z, every other byte as it is; a table, as names are lowered by the million.
constexpr std::array<char, 256> make_lower_ascii() {
    std::array<char, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        bool upper = byte >= 'A' && byte <= 'Z';
        table[byte] = static_cast<char>(upper ? byte - 'A' + 'a' : byte);
    }
    return table;
}
constexpr auto LOWER_ASCII = make_lower_ascii();

char lower_ascii(char c) {
    // The cast keeps bytes above 127 from becoming a negative index where char is signed.
    return LOWER_ASCII[static_cast<uint8_t>(c)];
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
    // Below 1000 the number starts in column 2: 360 gives "  360 kB".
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
        // 1200 gives "  1.2 MB"; a zero as third digit is dropped.
        out[2] = digits[0];
        out[3] = '.';
        out[4] = digits[1];
    } else {
        // 1440 gives " 1.44 MB"; the last digit is cut, not rounded.
        out[1] = digits[0];
        out[2] = '.';
        out[3] = digits[1];
        out[4] = digits[2];
    }
}

// "README.TXT" gives "readme  .txt" and returns 12; a name without a dot ends after its eight
// padded columns and returns 8.
int format_display_name(const char* name, char out[13]) {
    std::memset(out, ' ', 12);
    int i = 0;
    for (; i < BASE_COLUMNS && name[i] != 0 && name[i] != '.'; ++i) {
        out[i] = lower_ascii(name[i]);
    }
    while (name[i] != 0 && name[i] != '.') {
        ++i; // DOS names never have more; keep the extension's place
    }
    int end = BASE_COLUMNS;
    if (name[i] == '.') {
        const char* extension = name + i + 1;
        out[EXTENSION_COLUMN] = '.';
        int length = 0;
        for (; length < EXTENSION_LIMIT && extension[length] != 0; ++length) {
            out[EXTENSION_COLUMN + 1 + length] = lower_ascii(extension[length]);
        }
        end = EXTENSION_COLUMN + 1 + length;
    }
    out[end] = 0;
    return end;
}

// The day is in bits 0 to 4, the month in 5 to 8, the years since 1980 above: 0x1AB1 gives
// "05-17-93".
void format_dos_date(uint16_t date, char out[9]) {
    std::memcpy(out, "--------", 9);
    put_two_digits(out, (date >> 5) & 0x0F);
    put_two_digits(out + 3, date & 0x1F);
    put_two_digits(out + 6, ((date >> 9) + 1980) % 100);
}

void format_ten_columns(uint32_t value, char out[10]) {
    std::memset(out, ' ', 10);
    char* at = out + 10;
    // Pairs are laid from the right: 12345 puts 45, then 23, and leaves 1 for the end. Ten digits
    // fill the buffer exactly, which leaves no room for a NUL.
    for (; value >= 100; value /= 100) {
        at -= 2;
        put_two_digits(at, value % 100);
    }
    if (value >= 10) {
        put_two_digits(at - 2, value);
    } else {
        at[-1] = static_cast<char>('0' + value);
    }
}

void format_row_number(uint32_t value, char out[10]) {
    // Nine digits are all that fit before the NUL; larger values show as 999999999.
    constexpr uint32_t LARGEST = 999999999u;
    std::snprintf(out, 10, "%u", static_cast<unsigned>(value > LARGEST ? LARGEST : value));
}
