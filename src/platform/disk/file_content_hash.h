// The content hash of a whole file read through the DOS file services: 64-bit XXH3, the
// hash the catalogue keeps to find copies of a file under other names.
#pragma once

#include <cstdint>

// Reads the file at `path` (on a drive or the host) from start to end. False when it cannot
// be opened or read to its end; a device error has then been through the critical-error
// handler first.
bool hash_file_content(const char* path, uint64_t& hash);
// The hash of bytes held in memory, the same as a file of those bytes gets.
uint64_t hash_bytes(const void* bytes, uint64_t count);
