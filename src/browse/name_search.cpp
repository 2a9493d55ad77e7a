#include "browse/name_search.h"

#include <array>
#include <cstdint>

namespace {

constexpr unsigned char ASCII_END = 0x80;
constexpr char32_t TWO_BYTE_END = 0x800;
constexpr char32_t LATIN1_CAPITALS = 0xC0;
constexpr char32_t LATIN1_CAPITALS_END = 0xDE;
constexpr char32_t MULTIPLICATION_SIGN = 0xD7;
constexpr char32_t LATIN_EXTENDED_A = 0x100;
constexpr char32_t LATIN_EXTENDED_A_END = 0x17F;
constexpr char32_t Y_DIAERESIS_CAPITAL = 0x178;
constexpr char32_t Y_DIAERESIS_SMALL = 0xFF;
constexpr char32_t GREEK_CAPITALS = 0x391;
constexpr char32_t GREEK_CAPITALS_END = 0x3A9;
constexpr char32_t GREEK_NO_CAPITAL = 0x3A2;
constexpr char32_t CYRILLIC_CAPITALS = 0x410;
constexpr char32_t CYRILLIC_CAPITALS_END = 0x42F;
constexpr char32_t CYRILLIC_EXTRA_CAPITALS = 0x400;
constexpr char32_t CYRILLIC_EXTRA_SHIFT = 0x50;
constexpr char32_t CASE_SHIFT = 0x20;
// A text folded on the stack up to this length; longer ones go to the heap.
constexpr size_t STACK_TEXT = 512;

// Latin Extended-A pairs its letters, the capital first, except from U+0139 to U+0148 and
// from U+0179 to U+017E, where the capital comes second; a few letters have no pair.
char32_t latin_extended_lower(char32_t c) {
    bool odd_capitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    bool no_pair = c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F;
    if (c == Y_DIAERESIS_CAPITAL) {
        return Y_DIAERESIS_SMALL;
    }
    if (no_pair || (c % 2 == 1) != odd_capitals) {
        return c;
    }
    return c + 1;
}

char32_t lower_code_point(char32_t c) {
    if (c >= LATIN1_CAPITALS && c <= LATIN1_CAPITALS_END && c != MULTIPLICATION_SIGN) {
        return c + CASE_SHIFT;
    }
    if (c >= LATIN_EXTENDED_A && c <= LATIN_EXTENDED_A_END) {
        return latin_extended_lower(c);
    }
    if (c >= GREEK_CAPITALS && c <= GREEK_CAPITALS_END && c != GREEK_NO_CAPITAL) {
        return c + CASE_SHIFT;
    }
    if (c >= CYRILLIC_CAPITALS && c <= CYRILLIC_CAPITALS_END) {
        return c + CASE_SHIFT;
    }
    if (c >= CYRILLIC_EXTRA_CAPITALS && c < CYRILLIC_CAPITALS) {
        return c + CYRILLIC_EXTRA_SHIFT;
    }
    return c;
}

constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_ascii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= ASCII_END) {
            return false;
        }
    }
    return true;
}

// Folds `text` into `out`, which has text.size() bytes. Only two-byte letters change
// outside ASCII, and their lower case is two bytes too.
void fold_into(std::string_view text, char* out) {
    constexpr unsigned char TWO_BYTE_LEAD = 0xC0;
    constexpr unsigned char THREE_BYTE_LEAD = 0xE0;
    constexpr unsigned char CONTINUATION = 0x80;
    constexpr unsigned char CONTINUATION_BITS = 0x3F;
    constexpr unsigned char LEAD_BITS = 0x1F;
    for (size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        bool two_byte = byte >= TWO_BYTE_LEAD && byte < THREE_BYTE_LEAD && i + 1 < text.size() &&
                        (static_cast<unsigned char>(text[i + 1]) & 0xC0) == CONTINUATION;
        if (!two_byte) {
            out[i] = ascii_lower(text[i]);
            continue;
        }
        char32_t c = (static_cast<char32_t>(byte & LEAD_BITS) << 6) |
                     (static_cast<unsigned char>(text[i + 1]) & CONTINUATION_BITS);
        char32_t lower = lower_code_point(c);
        if (lower >= TWO_BYTE_END) {
            lower = c; // cannot happen for the ranges above; kept two bytes long regardless
        }
        out[i] = static_cast<char>(TWO_BYTE_LEAD | (lower >> 6));
        out[i + 1] = static_cast<char>(CONTINUATION | (lower & CONTINUATION_BITS));
        ++i;
    }
}

// The folded text, in `stack` when it fits, else in `heap`.
std::string_view folded(std::string_view text, std::array<char, STACK_TEXT>& stack,
                        std::string& heap) {
    char* out = stack.data();
    if (text.size() > stack.size()) {
        heap.resize(text.size());
        out = heap.data();
    }
    fold_into(text, out);
    return {out, text.size()};
}

// The place after the character that starts at `at`.
size_t after_character(std::string_view text, size_t at) {
    constexpr unsigned char CONTINUATION_MASK = 0xC0;
    constexpr unsigned char CONTINUATION = 0x80;
    ++at;
    while (at < text.size() &&
           (static_cast<unsigned char>(text[at]) & CONTINUATION_MASK) == CONTINUATION) {
        ++at;
    }
    return at;
}

// Both already folded. A "*" remembers where it stood; a mismatch later lets it take one
// more character and tries again from there, so the match never backtracks further.
bool glob_folded(std::string_view text, std::string_view pattern) {
    constexpr size_t NO_STAR = std::string_view::npos;
    size_t t = 0;
    size_t p = 0;
    size_t star = NO_STAR;
    size_t star_text = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = ++p;
            star_text = t;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            t = after_character(text, t);
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != NO_STAR) {
            p = star;
            star_text = after_character(text, star_text);
            t = star_text;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

} // namespace

std::string fold_case(std::string_view utf8) {
    std::string out(utf8.size(), '\0');
    fold_into(utf8, out.data());
    return out;
}

bool folded_contains(std::string_view text, std::string_view folded_needle) {
    if (folded_needle.empty()) {
        return true;
    }
    if (text.size() < folded_needle.size()) {
        return false;
    }
    if (is_ascii(text)) {
        // Most names: compared where they lie, a letter lowered as it is looked at.
        size_t last = text.size() - folded_needle.size();
        for (size_t at = 0; at <= last; ++at) {
            size_t i = 0;
            while (i < folded_needle.size() && ascii_lower(text[at + i]) == folded_needle[i]) {
                ++i;
            }
            if (i == folded_needle.size()) {
                return true;
            }
        }
        return false;
    }
    std::array<char, STACK_TEXT> stack;
    std::string heap;
    return folded(text, stack, heap).find(folded_needle) != std::string_view::npos;
}

bool glob_matches(std::string_view text, std::string_view folded_pattern) {
    std::array<char, STACK_TEXT> stack;
    std::string heap;
    return glob_folded(folded(text, stack, heap), folded_pattern);
}

bool dos_pattern_ignores_characters(std::string_view pattern) {
    size_t dot = pattern.find('.');
    for (std::string_view part :
         {pattern.substr(0, dot),
          dot == std::string_view::npos ? std::string_view() : pattern.substr(dot + 1)}) {
        size_t star = part.find('*');
        if (star != std::string_view::npos && star + 1 < part.size()) {
            return true;
        }
    }
    return false;
}
