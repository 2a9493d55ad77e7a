// VFAT long names: the long-name entries that stand before a short directory entry, read
// back to a UTF-8 text, on their own so that a fuzz target can feed them any bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The entry `distance` places before the short entry (1 is the one just before it), or
// nullptr when the directory has no entry there.
using EntryBefore = std::function<const uint8_t*(uint32_t distance)>;

// The long name that the long-name entries before `short_entry` give it, in UTF-8; empty
// when it has none, or when the pieces do not belong to it: each piece must carry the
// checksum of its 11-byte name, the pieces must count up from 1 and the last one must be
// marked so. An unpaired surrogate becomes U+FFFD. `short_entry` is read before
// `entry_before` is called, so it may lie in a window that call moves.
std::string vfat_long_name(const uint8_t* short_entry, const EntryBefore& entry_before);

// The checksum of an 11-byte short name that its long-name pieces carry.
uint8_t vfat_name_checksum(const uint8_t* name);
// UTF-16 units to UTF-8, pairs joined, an unpaired surrogate as U+FFFD.
std::string utf16_to_utf8(const std::u16string& units);
