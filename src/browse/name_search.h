// The name tests of the command-line file search, on UTF-8 texts: a part of a name in any
// letter case, and a full glob. Letters are compared in lower case: ASCII, Latin-1, Latin
// Extended-A (the Polish and German letters among them), Greek and Cyrillic; folding keeps
// every text's length in bytes.
#pragma once

#include <string>
#include <string_view>

// The text with its capital letters in lower case; bytes that are no UTF-8 stay as they are.
std::string fold_case(std::string_view utf8);

// True when the folded needle occurs anywhere in the text, whatever the case of its letters.
bool folded_contains(std::string_view text, std::string_view folded_needle);

// True when the whole text matches the folded pattern, whatever the case of its letters:
// "*" takes any run of characters (none too), "?" exactly one character, anywhere.
bool glob_matches(std::string_view text, std::string_view folded_pattern);

// True when the Find files rule would ignore characters of the pattern: one after a "*" in
// the same part (base or extension), which the rule never looks at.
bool dos_pattern_ignores_characters(std::string_view pattern);
