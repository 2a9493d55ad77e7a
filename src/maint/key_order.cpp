#include "maint/key_order.h"

#include <cstdint>

namespace {

bool is_blank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The decimal number at the start of the text, as the run-time's conversion reads it
// (blanks skipped, an optional sign, digits), kept to 16 bits as the keys always were.
// 0 when there are no digits.
int16_t leading_number(const char* text) {
    while (is_blank(*text)) {
        ++text;
    }
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') {
        ++text;
    }
    uint16_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = static_cast<uint16_t>(value * 10 + static_cast<uint16_t>(*text - '0'));
    }
    return static_cast<int16_t>(negative ? -value : value);
}

} // namespace

int compare_keys(const char* a, const char* b) {
    int na = leading_number(a);
    int nb = leading_number(b);
    if (na != 0 && nb != 0) {
        return na - nb;
    }
    if (na != 0 || nb != 0) {
        return na != 0 ? -1 : 1; // a key with a number comes before one without
    }
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    na = leading_number(a);
    nb = leading_number(b);
    if (na != 0 && nb != 0) {
        return na - nb;
    }
    if (na != 0 || nb != 0) {
        return na != 0 ? 1 : -1; // after a common start, text comes before a number
    }
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}
