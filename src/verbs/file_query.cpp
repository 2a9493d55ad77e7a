#include "verbs/file_query.h"

#include "browse/name_search.h"
#include "catalog/records.h"
#include "platform/terminal/cp437_utf8.h"

#include <array>
#include <charconv>
#include <cstring>

namespace {

// The user's text between double quotes, as the errors name it. Built by appending: g++ 12
// warns of an overlap that cannot happen in "\"" + std::string(text) at -O2.
std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}

constexpr uint64_t KILOBYTE = 1024;
constexpr uint64_t MEGABYTE = KILOBYTE * KILOBYTE;
constexpr uint32_t DOS_YEAR_BASE = 1980;
constexpr uint32_t YEAR_PLACE = 10000;
constexpr uint32_t MONTH_PLACE = 100;
constexpr int DATE_TEXT_LENGTH = 10; // YYYY-MM-DD
constexpr uint32_t MONTHS = 12;
constexpr uint32_t FEBRUARY = 2;
constexpr uint32_t LEAP_FEBRUARY_DAYS = 29;

struct AttributeLetter {
    char letter;
    uint8_t bit;
};
constexpr std::array<AttributeLetter, 4> ATTRIBUTE_LETTERS{{
    {'r', ATTRIBUTE_READ_ONLY},
    {'h', ATTRIBUTE_HIDDEN},
    {'s', ATTRIBUTE_SYSTEM},
    {'a', ATTRIBUTE_ARCHIVE},
}};

bool all_ascii(std::string_view text) {
    constexpr unsigned char ASCII_END = 0x80;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= ASCII_END) {
            return false;
        }
    }
    return true;
}

// A record's text in UTF-8: where it lies when it is ASCII, as most are, else in `scratch`.
std::string_view utf8_of(std::string_view internal, std::string& scratch) {
    if (all_ascii(internal)) {
        return internal;
    }
    scratch = internal_to_utf8(internal);
    return scratch;
}

uint32_t record_day(const uint8_t* record) {
    uint16_t date = file_record_date(record);
    uint32_t year = DOS_YEAR_BASE + (date >> 9);
    uint32_t month = (date >> 5) & 0x0F;
    uint32_t day = date & 0x1F;
    return year * YEAR_PLACE + month * MONTH_PLACE + day;
}

bool passes_numbers(const FileQuery& query, const uint8_t* record) {
    uint64_t size = file_record_size(record);
    if ((query.larger && size <= *query.larger) || (query.smaller && size >= *query.smaller)) {
        return false;
    }
    if (query.newer || query.older) {
        uint32_t day = record_day(record);
        if ((query.newer && day <= *query.newer) || (query.older && day >= *query.older)) {
            return false;
        }
    }
    return true;
}

// Whether --contains finds its text in the text of `size` bytes at most (to its NUL).
bool holds(const FileQuery& query, const char* text, size_t size, std::string& scratch) {
    if (query.contains_ascii) {
        return text_contains(text, static_cast<int>(size), query.contains_key);
    }
    std::string_view internal(text, strnlen(text, size));
    return folded_contains(utf8_of(internal, scratch), query.contains);
}

// The short name, or with --in-path the folder and name. A folder ends in a backslash, so
// a text without one that is in the path is in the folder or in the name.
bool contains_in_short(const FileQuery& query, const uint8_t* record) {
    std::string scratch;
    const auto* name = reinterpret_cast<const char*>(record + FILE_NAME);
    const auto* folder = reinterpret_cast<const char*>(record + FILE_DIR_PATH);
    if (holds(query, name, FILE_NAME_SIZE - 1, scratch)) {
        return true;
    }
    if (!query.in_path) {
        return false;
    }
    if (query.contains.find('\\') == std::string::npos) {
        return holds(query, folder, DIR_PATH_SIZE - 1, scratch);
    }
    std::string path(record_text(record + FILE_DIR_PATH, DIR_PATH_SIZE));
    path += record_text(record + FILE_NAME, FILE_NAME_SIZE);
    return holds(query, path.c_str(), path.size(), scratch);
}

bool contains_in(const FileQuery& query, std::string_view utf8) {
    return query.contains_ascii
               ? text_contains(utf8.data(), static_cast<int>(utf8.size()), query.contains_key)
               : folded_contains(utf8, query.contains);
}

bool contains_in_long(const FileQuery& query, const FileFacts& file) {
    if (!query.in_path) {
        return !file.long_name.empty() && contains_in(query, file.long_name);
    }
    if (file.long_name.empty() && file.long_folder.empty()) {
        return false;
    }
    std::string scratch;
    std::string path(file.long_folder.empty()
                         ? utf8_of(record_text(file.record + FILE_DIR_PATH, DIR_PATH_SIZE), scratch)
                         : file.long_folder);
    path += file.long_name.empty()
                ? utf8_of(record_text(file.record + FILE_NAME, FILE_NAME_SIZE), scratch)
                : file.long_name;
    return contains_in(query, path);
}

// The long name when there is one, else the short name in its field, against --glob.
bool glob_passes(const FileQuery& query, const uint8_t* name_field, std::string_view long_name) {
    std::string scratch;
    std::string_view shown =
        long_name.empty() ? utf8_of(record_text(name_field, FILE_NAME_SIZE), scratch) : long_name;
    return glob_matches(shown, query.glob);
}

} // namespace

void set_contains_text(FileQuery& query, std::string_view utf8) {
    query.contains = fold_case(utf8);
    query.has_contains = true;
    query.contains_ascii = all_ascii(utf8) && utf8.size() < MATCH_KEY_SIZE &&
                           utf8.find('\0') == std::string_view::npos;
    if (query.contains_ascii) {
        query.contains_key = make_match_key(std::string(utf8).c_str());
    }
}

bool file_query_is_empty(const FileQuery& query) {
    return !query.has_contains && !query.has_glob && !query.larger && !query.smaller &&
           !query.newer && !query.older && query.attributes == 0;
}

bool file_query_passes(const FileQuery& query, const FileFacts& file) {
    if (!passes_numbers(query, file.record)) {
        return false;
    }
    if (query.attributes != 0 &&
        (!file.attributes || (*file.attributes & query.attributes) != query.attributes)) {
        return false;
    }
    if (query.has_contains && !contains_in_short(query, file.record) &&
        !contains_in_long(query, file)) {
        return false;
    }
    return !query.has_glob || glob_passes(query, file.record + FILE_NAME, file.long_name);
}

bool file_query_source_may_pass(const FileQuery& query, std::string_view source) {
    if (!query.has_contains || query.in_path || !query.contains_ascii ||
        query.contains_key.dot >= 0) {
        return true;
    }
    return text_contains(source.data(), static_cast<int>(source.size()), query.contains_key);
}

bool file_query_name_may_pass(const FileQuery& query, const uint8_t name[FILE_NAME_SIZE]) {
    std::string scratch;
    if (query.has_contains && !query.in_path &&
        !holds(query, reinterpret_cast<const char*>(name), FILE_NAME_SIZE - 1, scratch)) {
        return false;
    }
    return !query.has_glob || glob_passes(query, name, {});
}

std::optional<uint64_t> parse_size_text(std::string_view text, std::string& why) {
    uint64_t unit = 1;
    std::string_view digits = text;
    if (!digits.empty()) {
        char last = digits.back();
        if (last == 'K' || last == 'k' || last == 'M' || last == 'm') {
            unit = (last == 'K' || last == 'k') ? KILOBYTE : MEGABYTE;
            digits.remove_suffix(1);
        }
    }
    uint64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        why = quoted(text) + " is no size: give digits, with K or M after them " +
              "for KB or MB (100K, 2M)";
        return std::nullopt;
    }
    if (value > UINT64_MAX / unit) {
        why = quoted(text) + " is too large a size";
        return std::nullopt;
    }
    return value * unit;
}

std::optional<uint32_t> parse_date_text(std::string_view text, std::string& why) {
    why = quoted(text) + " is no date: give it as YYYY-MM-DD (1994-03-01)";
    if (text.size() != DATE_TEXT_LENGTH || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    uint32_t parts[3] = {};
    const size_t starts[3] = {0, 5, 8};
    const size_t lengths[3] = {4, 2, 2};
    for (int i = 0; i < 3; ++i) {
        const char* first = text.data() + starts[i];
        auto [end, error] = std::from_chars(first, first + lengths[i], parts[i]);
        if (error != std::errc() || end != first + lengths[i]) {
            return std::nullopt;
        }
    }
    auto [year, month, day] = parts;
    constexpr std::array<uint32_t, MONTHS> DAYS{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month < 1 || month > MONTHS || day < 1) {
        return std::nullopt;
    }
    uint32_t days = month == FEBRUARY && leap ? LEAP_FEBRUARY_DAYS : DAYS[month - 1];
    if (day > days) {
        why = quoted(text) + " is no date: that month has " + std::to_string(days) + " days";
        return std::nullopt;
    }
    why.clear();
    return year * YEAR_PLACE + month * MONTH_PLACE + day;
}

std::optional<uint8_t> parse_attribute_letters(std::string_view text, std::string& why) {
    uint8_t bits = 0;
    for (char c : text) {
        char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        bool known = false;
        for (const AttributeLetter& named : ATTRIBUTE_LETTERS) {
            if (named.letter == lower) {
                bits |= named.bit;
                known = true;
            }
        }
        if (!known) {
            why = quoted(text) +
                  " are no attributes: give letters of r (read-only), h (hidden), s (system) "
                  "and a (archive)";
            return std::nullopt;
        }
    }
    if (bits == 0) {
        why = "give at least one of the letters r, h, s and a";
        return std::nullopt;
    }
    return bits;
}
