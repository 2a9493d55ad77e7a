#include "browse/match.h"
#include "platform/base/ascii_text.h"
#include "tui/line_editor.h"

#include "catalog/records.h"
#include "platform/base/byte_words.h"

#include <bit>
#include <cstring>

namespace {

// Where a part of a stored name stops: at `limit`, at its NUL, or, for the base, at the
// first ".". Names are tested without measuring them first, so that most fail at once.
bool name_part_matches(const char* name, int limit, bool stop_at_dot, const char* pattern,
                       int pattern_length) {
    for (int i = 0;; ++i) {
        if (i == pattern_length || pattern[i] == '*') {
            return true; // both ended, or the pattern accepts the rest
        }
        if (i == limit || name[i] == 0 || (stop_at_dot && name[i] == '.')) {
            return false;
        }
        if (pattern[i] != '?' && pattern[i] != name[i]) {
            return false;
        }
    }
}

// The extension of a stored name: after its first ".", or nullptr without one.
const char* name_extension(const char* name, int limit) {
    for (int i = 0; i < limit && name[i] != 0; ++i) {
        if (name[i] == '.') {
            return name + i + 1;
        }
    }
    return nullptr;
}

constexpr uint8_t LOWER_CASE_BIT = 0x20;

// The rest of the keyword at a place where its first character occurred; a NUL of the
// text never equals a keyword character.
bool matches_at(const char* text, const MatchKey& keyword) {
    for (int i = 1; i < keyword.length; ++i) {
        if (upper_ascii(text[i]) != keyword.text[i]) {
            return false;
        }
    }
    return true;
}

// The character in every byte of a word, and the case bit where it is a letter.
void spread_character(char c, uint64_t& bytes, uint64_t& fold) {
    uint8_t bit = (c >= 'A' && c <= 'Z') ? LOWER_CASE_BIT : 0;
    bytes = WORD_LOW_BITS * static_cast<uint8_t>(c | bit);
    fold = WORD_LOW_BITS * bit;
}

// The bytes of a word that may be the spread character in either case.
uint64_t character_bytes(uint64_t word, uint64_t bytes, uint64_t fold) {
    return zero_bytes((word | fold) ^ bytes);
}

} // namespace

MatchKey make_match_key(const char* key) {
    MatchKey prepared{};
    copy_text_field(prepared.text, key, MATCH_KEY_SIZE);
    to_upper_ascii(prepared.text);
    prepared.length = static_cast<int16_t>(std::strlen(prepared.text));
    const char* dot = std::strchr(prepared.text, '.');
    prepared.dot = static_cast<int16_t>(dot ? dot - prepared.text : -1);
    spread_character(prepared.text[0], prepared.first_bytes, prepared.first_fold);
    if (prepared.length > 1) {
        spread_character(prepared.text[1], prepared.second_bytes, prepared.second_fold);
    } else {
        prepared.second_bytes = ~uint64_t{0}; // every byte then comes out as a zero
        prepared.second_fold = ~uint64_t{0};
    }
    return prepared;
}

bool text_contains(const char* text, int size, const MatchKey& keyword) {
    if (keyword.length == 0) {
        return true;
    }
    int last_start = size - keyword.length;
    if (last_start < 0 || text[0] == 0) {
        return false; // most comments are empty
    }
    // Eight bytes at a time: where the text ends and where the keyword's first two
    // characters (in either case) may begin; only there is the whole keyword compared. The
    // word one byte further on holds the second characters, so nine bytes must be there.
    int i = 0;
    for (; i + WORD_BYTES < size; i += WORD_BYTES) {
        uint64_t word = load_word(text + i);
        uint64_t ends = zero_bytes(word);
        uint64_t starts =
            character_bytes(word, keyword.first_bytes, keyword.first_fold) &
            character_bytes(load_word(text + i + 1), keyword.second_bytes, keyword.second_fold);
        if (ends != 0) {
            starts &= (ends & (~ends + 1)) - 1; // only the places before the text's end
        }
        for (; starts != 0; starts &= starts - 1) {
            int at = i + std::countr_zero(starts) / 8;
            if (at > last_start) {
                return false;
            }
            if (upper_ascii(text[at]) == keyword.text[0] && matches_at(text + at, keyword)) {
                return true;
            }
        }
        if (ends != 0) {
            return false;
        }
    }
    for (; i <= last_start && text[i] != 0; ++i) {
        if (upper_ascii(text[i]) == keyword.text[0] && matches_at(text + i, keyword)) {
            return true;
        }
    }
    return false;
}

bool name_matches(const char* name, int size, const MatchKey& pattern) {
    int base_length = pattern.dot < 0 ? pattern.length : pattern.dot;
    if (!name_part_matches(name, size, true, pattern.text, base_length)) {
        return false;
    }
    if (pattern.dot < 0) {
        return true;
    }
    const char* extension = name_extension(name, size);
    const char* pattern_extension = pattern.text + pattern.dot + 1;
    int pattern_extension_length = pattern.length - pattern.dot - 1;
    if (!extension) {
        return name_part_matches("", 0, false, pattern_extension, pattern_extension_length);
    }
    return name_part_matches(extension, static_cast<int>(name + size - extension), false,
                             pattern_extension, pattern_extension_length);
}

bool comment_contains(const char* comment, const char* keyword) {
    return text_contains(comment, static_cast<int>(std::strlen(comment)), make_match_key(keyword));
}

bool name_matches_pattern(const char* name, const char* pattern) {
    return name_matches(name, static_cast<int>(std::strlen(name)), make_match_key(pattern));
}
