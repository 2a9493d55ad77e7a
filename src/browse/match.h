// The two tests that decide which records a filtering list shows and a report prints.
#pragma once

// Turns a to z into A to Z in place; every other byte, Polish letters included, stays.
void to_upper_ascii(char* text);

// True when the keyword (already in upper case) occurs anywhere in the comment, whatever
// the case of its ASCII letters. The comment is not changed.
bool comment_contains(const char* comment, const char* keyword);

// True when a stored file name (base, dot, extension) matches a search pattern. "*" and the
// end of a pattern part both accept the rest of that part; "?" needs one character; a
// pattern without "." does not look at the extension.
bool name_matches_pattern(const char* name, const char* pattern);
