/*
 * Works byte by byte on zero-terminated text, with no locale or shared state.
 */
#include "platform/base/ascii_text.h"

#include <algorithm>
#include <cstring>

void to_upper_ascii(char* text) {
    for (; *text; ++text) {
        *text = upper_ascii(*text);
    }
}

std::string to_upper_ascii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), upper_ascii);
    return text;
}

bool equal_ignoring_ascii_case(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (upper_ascii(*a) != upper_ascii(*b)) {
            return false;
        }
        // Both bytes matched, so both texts end here together.
        if (*a == 0) {
            return true;
        }
    }
}

void trim_spaces(char* text) {
    // Two strip-and-reverse passes: " ab " turns into " ba", then "ab".
    for (int pass = 0; pass < 2; ++pass) {
        size_t blanks = std::strspn(text, " ");
        std::memmove(text, text + blanks, std::strlen(text + blanks) + 1);
        std::reverse(text, text + std::strlen(text));
    }
}

uint32_t leading_number(const char* text, uint32_t ceiling) {
    uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Clamping at each digit keeps the product within 64 bits: with ceiling 500, "1234" goes
        // 1, 12, 123, 500.
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(*text - '0'), ceiling);
    }
    return static_cast<uint32_t>(value);
}
