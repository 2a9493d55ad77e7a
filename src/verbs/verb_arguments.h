// The words a verb is given, made into what the catalogue stores: disk IDs and texts of
// the internal code page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// 1 to 4 ASCII letters or digits, in upper case; nullopt for anything else.
std::optional<std::string> catalogue_disk_id(std::string_view text);
// The ID after `id`, in the order of the IDs as text: its last run of digits counted up by
// one (T009 gives T010, A9B gives A10B, T99 gives T100); when four characters hold no
// larger number, the run's first digit steps into the letters (T999 gives TA00, TA99 gives
// TAA0), and an ID without digits counts up its last letter (TAAA gives TAAB, TAAZ gives
// TAB0). nullopt after ZZZZ and after an ID of Zs alone.
std::optional<std::string> next_disk_id(std::string_view id);

// A UTF-8 text of the command line in the internal code page, at most `most` characters.
// nullopt, with the reason on standard error ("the comment ..."), when a character has no
// place there or the text is too long.
std::optional<std::string> internal_argument(std::string_view utf8, const char* what, size_t most);
