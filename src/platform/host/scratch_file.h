// A file for a program's own work data, such as the runs of a sort too large for memory:
// it has no name from the start (in $TMPDIR, else /tmp), so no other program sees it and it
// is gone with the program, however that ends.
#pragma once

#include <cstddef>
#include <cstdint>

struct ScratchFile {
    int fd = -1;
    uint64_t length = 0; // bytes appended so far

    ScratchFile() = default;
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ~ScratchFile();
};

// Each throws std::system_error, naming what failed, when the system refuses.
void scratch_open(ScratchFile& file);
void scratch_append(ScratchFile& file, const void* bytes, size_t count);
// Reads up to `count` bytes from `offset`; fewer only at the end of what was appended.
size_t scratch_read(const ScratchFile& file, uint64_t offset, void* bytes, size_t count);
