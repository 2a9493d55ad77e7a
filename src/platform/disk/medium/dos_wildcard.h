// DOS names in their directory form: 8 + 3 bytes, blank-padded, upper case. Patterns are
// turned into the same form with '?' for every wildcard position, so matching is a plain
// byte-by-byte comparison, as DOS does it.
#pragma once

#include <cstdint>
#include <string>

constexpr int DOS_NAME_BYTES = 11;

// "name.ext" (a pattern or a plain name) to the 11-byte form; '*' fills the rest of its
// part with '?'. "." and ".." keep their directory spelling. Too long parts are cut.
void dos_name_to_fcb(const std::string& name, uint8_t fcb[DOS_NAME_BYTES]);
// The 11-byte form as DOS reports it: "NAME.EXT", or "NAME" without extension.
std::string dos_fcb_to_name(const uint8_t fcb[DOS_NAME_BYTES]);
bool dos_fcb_matches(const uint8_t pattern[DOS_NAME_BYTES], const uint8_t name[DOS_NAME_BYTES]);
// True for a name that DOS can hold as it is: 1-8 characters, an optional extension of 1-3,
// only characters allowed in short names, and upper case when `exact_case` is set.
bool dos_is_valid_name(const std::string& name, bool exact_case);
// Find First's attribute rule: normal files always; hidden, system and directories only
// when the mask holds their bit; the volume label only with the label bit, and nothing but
// the label for a mask of the label bit alone.
bool dos_mask_accepts(uint8_t mask, uint8_t attributes);
