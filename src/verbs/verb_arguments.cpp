#include "verbs/verb_arguments.h"

#include "platform/base/ascii_text.h"
#include "platform/terminal/cp437_utf8.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

constexpr size_t DISK_ID_LENGTH_MAX = 4;
constexpr char32_t LAST_ASCII = 0x7F;

bool is_id_character(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// "U+00E9" for a refused character; the character itself too when it can be shown.
std::string describe_character(char32_t code_point, std::string_view utf8) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code_point));
    bool printable = code_point > 0x20 && code_point != LAST_ASCII && code_point != 0xFFFD;
    if (!printable) {
        return name;
    }
    // The character's bytes, found again in the text it came from.
    for (size_t at = 0; at < utf8.size();) {
        size_t start = at;
        char32_t found = 0;
        if (next_utf8_character(utf8, at, found) && found == code_point) {
            // Put together a piece at a time: g++ 12 takes a chain of + for an overlap.
            std::string text = "'";
            text.append(utf8.substr(start, at - start));
            text += "' (";
            text += name;
            text += ')';
            return text;
        }
    }
    return name;
}

// An ID without digits counted up in base 36 at its last character: a Z becomes 0 and
// carries to the character before it (TAAZ gives TAB0); nullopt when every character is Z.
std::optional<std::string> count_up_letters(std::string id) {
    for (size_t at = id.size(); at > 0; --at) {
        char& c = id[at - 1];
        if (c != 'Z') {
            ++c;
            return id;
        }
        c = '0';
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> catalogue_disk_id(std::string_view text) {
    if (text.empty() || text.size() > DISK_ID_LENGTH_MAX ||
        !std::all_of(text.begin(), text.end(), is_id_character)) {
        return std::nullopt;
    }
    return to_upper_ascii(std::string(text));
}

std::optional<std::string> next_disk_id(std::string_view id) {
    std::string next(id);
    size_t end = next.size();
    while (end > 0 && !is_digit(next[end - 1])) {
        --end;
    }
    if (end == 0) {
        return count_up_letters(next);
    }
    // Count up from the last digit; a carry out of the run's first digit adds a "1".
    size_t at = end;
    while (at > 0 && is_digit(next[at - 1])) {
        --at;
        if (next[at] != '9') {
            ++next[at];
            return next;
        }
        next[at] = '0';
    }
    if (next.size() < DISK_ID_LENGTH_MAX) {
        next.insert(at, 1, '1');
        return next;
    }
    // No room for another digit: the run's first character steps on into the letters, so
    // T999 is followed by TA00 and the IDs stay in the order of their text.
    next[at] = 'A';
    return next;
}

std::optional<std::string> internal_argument(std::string_view utf8, const char* what, size_t most) {
    std::string internal;
    char32_t refused = 0;
    if (!utf8_to_internal(utf8, internal, refused)) {
        std::fprintf(stderr,
                     "tamsolin: %s holds %s, which the catalogue's code page has no "
                     "place for (it keeps code page 437 and the Polish letters)\n",
                     what, describe_character(refused, utf8).c_str());
        return std::nullopt;
    }
    if (internal.size() > most) {
        std::fprintf(stderr, "tamsolin: %s has %zu characters; the catalogue keeps at most %zu\n",
                     what, internal.size(), most);
        return std::nullopt;
    }
    return internal;
}
