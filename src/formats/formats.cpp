#include "formats/formats.h"

#include "catalog/records.h"
#include "platform/base/byte_words.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>

namespace {

// "00" to "99", so that numbers are written two digits at a time.
constexpr std::array<char, 200> make_digit_pairs() {
    std::array<char, 200> pairs{};
    for (size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}
constexpr auto DIGIT_PAIRS = make_digit_pairs();

void put_two_digits(char* out, unsigned value) {
    std::memcpy(out, DIGIT_PAIRS.data() + size_t{2} * (value % 100), 2);
}

constexpr int BASE_COLUMNS = 8;
constexpr int EXTENSION_COLUMN = 8;
constexpr int EXTENSION_LIMIT = 3;

constexpr uint64_t BLANK_BYTES = WORD_LOW_BITS * ' ';
constexpr uint64_t DOT_BYTES = WORD_LOW_BITS * '.';

// A to Z to a to z in each byte of a word, every other byte (those from 0x80 too) as it is:
// names are lowered by the million.
uint64_t lower_ascii_word(uint64_t word) {
    constexpr uint64_t SEVEN_BITS = WORD_LOW_BITS * 0x7F;
    uint64_t seven = word & SEVEN_BITS;
    uint64_t from_a = seven + WORD_LOW_BITS * (0x80 - 'A'); // top bit set from 'A'
    uint64_t past_z = seven + WORD_LOW_BITS * (0x80 - 'Z' - 1);
    uint64_t upper = from_a & ~past_z & ~word & WORD_HIGH_BITS;
    return word | (upper >> 2);
}

// The first `count` bytes of a word (count at most 8), the others blank.
uint64_t keep_bytes(uint64_t word, int count) {
    uint64_t kept = count >= WORD_BYTES ? ~uint64_t{0} : (uint64_t{1} << (8 * count)) - 1;
    return (word & kept) | (BLANK_BYTES & ~kept);
}

// The place of the lowest byte that zero_bytes marked, 8 when none.
int first_marked(uint64_t marks) {
    return marks == 0 ? WORD_BYTES : std::countr_zero(marks) / 8;
}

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

int put_display_name(const char* field, char out[12]) {
    // The text in two words straight from the field: its first eight bytes, then the four
    // before the last byte (where decoding cuts the text), NULs above them.
    uint64_t head = load_word(field);
    uint32_t last_four = 0;
    std::memcpy(&last_four, field + WORD_BYTES, sizeof last_four);
    uint64_t tail = last_four;
    // The base ends at the first "." or NUL; the tail's top half is NULs, so one is there.
    int end = first_marked(zero_bytes(head) | zero_bytes(head ^ DOT_BYTES));
    uint64_t from_end = head >> (8 * (end & 7));
    if (end == WORD_BYTES) {
        end += first_marked(zero_bytes(tail) | zero_bytes(tail ^ DOT_BYTES));
        from_end = tail >> (8 * (end - WORD_BYTES));
    }
    uint64_t base = keep_bytes(lower_ascii_word(head), end);
    std::memcpy(out, &base, WORD_BYTES);
    if ((from_end & 0xFF) != '.') {
        std::memset(out + EXTENSION_COLUMN, ' ', 4);
        return BASE_COLUMNS;
    }
    // The bytes after the dot, lowest first.
    int after = end + 1;
    uint64_t extension = after < WORD_BYTES
                             ? (head >> (8 * after)) | (tail << (8 * (WORD_BYTES - after)))
                             : tail >> (8 * (after - WORD_BYTES));
    int length = first_marked(zero_bytes(extension));
    length = length < EXTENSION_LIMIT ? length : EXTENSION_LIMIT;
    uint64_t column = '.' | (keep_bytes(lower_ascii_word(extension), length) << 8);
    std::memcpy(out + EXTENSION_COLUMN, &column, 4);
    return EXTENSION_COLUMN + 1 + length;
}

int format_display_name(const char* name, char out[13]) {
    char field[FILE_NAME_SIZE];
    copy_text_field(field, name, FILE_NAME_SIZE);
    int length = put_display_name(field, out);
    out[length] = 0;
    return length;
}

void format_dos_date(uint16_t date, char out[9]) {
    std::memcpy(out, "--------", 9);
    put_two_digits(out, (date >> 5) & 0x0F);
    put_two_digits(out + 3, date & 0x1F);
    put_two_digits(out + 6, ((date >> 9) + 1980) % 100);
}

void format_ten_columns(uint32_t value, char out[10]) {
    std::memset(out, ' ', 10);
    char* at = out + 10;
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
    constexpr uint32_t LARGEST = 999999999u;
    std::snprintf(out, 10, "%u", static_cast<unsigned>(value > LARGEST ? LARGEST : value));
}
