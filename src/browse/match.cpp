#include "browse/match.h"

#include <cstring>

namespace {

// A comment of a disk (54 characters) or of a file (41) fits with its NUL.
constexpr int COMMENT_WORK_SIZE = 56;
// Patterns come from a 12-character field, keys from lists of up to 42 characters.
constexpr int PATTERN_WORK_SIZE = 64;

char upper_ascii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

void copy_upper(char* out, const char* text, int size) {
    int i = 0;
    for (; i < size - 1 && text[i]; ++i) {
        out[i] = upper_ascii(text[i]);
    }
    out[i] = 0;
}

struct Part {
    const char* text;
    int length;
};

// Splits at the first ".": base before it, extension after it.
void split_name(const char* name, Part& base, Part& extension, bool& has_dot) {
    const char* dot = std::strchr(name, '.');
    has_dot = dot != nullptr;
    base = {name, has_dot ? static_cast<int>(dot - name) : static_cast<int>(std::strlen(name))};
    extension = {has_dot ? dot + 1 : "", has_dot ? static_cast<int>(std::strlen(dot + 1)) : 0};
}

bool part_matches(const Part& name, const Part& pattern) {
    for (int i = 0;; ++i) {
        if (i == pattern.length || pattern.text[i] == '*') {
            return true; // both ended, or the pattern accepts the rest
        }
        if (i == name.length) {
            return false;
        }
        if (pattern.text[i] != '?' && pattern.text[i] != name.text[i]) {
            return false;
        }
    }
}

} // namespace

void to_upper_ascii(char* text) {
    for (; *text; ++text) {
        *text = upper_ascii(*text);
    }
}

bool comment_contains(const char* comment, const char* keyword) {
    char work[COMMENT_WORK_SIZE];
    copy_upper(work, comment, COMMENT_WORK_SIZE);
    return std::strstr(work, keyword) != nullptr;
}

bool name_matches_pattern(const char* name, const char* pattern) {
    char upper[PATTERN_WORK_SIZE];
    copy_upper(upper, pattern, PATTERN_WORK_SIZE);
    Part name_base{};
    Part name_extension{};
    Part pattern_base{};
    Part pattern_extension{};
    bool name_dot = false;
    bool pattern_dot = false;
    split_name(name, name_base, name_extension, name_dot);
    split_name(upper, pattern_base, pattern_extension, pattern_dot);
    if (!part_matches(name_base, pattern_base)) {
        return false;
    }
    return !pattern_dot || part_matches(name_extension, pattern_extension);
}
