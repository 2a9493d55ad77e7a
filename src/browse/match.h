// The two tests that decide which records a filtering list shows and a report prints.
#pragma once

#include <cstdint>

// A disk keyword of 55 characters and its NUL; patterns and file keywords are shorter.
constexpr int MATCH_KEY_SIZE = 56;

// A keyword or a search pattern made ready once for testing many records: in upper case,
// with its length and the place of its first "." (-1 when it has none). For the keyword
// scan, which looks at eight bytes at a time: the first two characters, each in every byte
// of a word, with the bit that turns an ASCII letter to lower case in every byte (0 for a
// non-letter). A one-character keyword has a second one that every byte equals.
struct MatchKey {
    char text[MATCH_KEY_SIZE];
    int16_t length;
    int16_t dot;
    uint64_t first_bytes;
    uint64_t first_fold;
    uint64_t second_bytes;
    uint64_t second_fold;
};

// Copies the key, cut to fit, and turns it to upper case.
MatchKey make_match_key(const char* key);

// Both tests take a text as it lies in a record: it ends at its NUL or after `size` bytes.

// True when the keyword occurs anywhere in the text, whatever the case of its ASCII
// letters.
bool text_contains(const char* text, int size, const MatchKey& keyword);

// True when a stored file name (base, dot, extension) matches a search pattern. "*" and the
// end of a pattern part both accept the rest of that part; "?" needs one character; a
// pattern without "." does not look at the extension.
bool name_matches(const char* name, int size, const MatchKey& pattern);

// The same two tests on NUL-terminated texts; the keyword is already in upper case.
bool comment_contains(const char* comment, const char* keyword);
bool name_matches_pattern(const char* name, const char* pattern);
