// Changes made in place to one record of a catalogue file from a list row.
#pragma once

#include <cstdint>

// Rewrites `count` bytes at `offset` of record `record_number` while WAIT shows. A disk
// error is reported and false comes back; the list goes on.
bool rewrite_record_part(const char* path, uint32_t record_size, uint32_t record_number,
                         uint32_t offset, const uint8_t* bytes, uint32_t count);
