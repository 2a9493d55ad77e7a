// Files on a FAT volume: open, create or truncate, read, write, delete, rename and
// attributes. Every call that changes the volume leaves it consistent when it returns.
#pragma once

#include "platform/disk/fat/fat_volume.h"
#include "platform/disk/medium/dos_types.h"

#include <cstdint>
#include <string>
#include <vector>

// An open file; it keeps its volume (and the medium's descriptor) until it is closed.
struct FatFile {
    FatVolume volume;
    uint32_t entry_sector;
    uint32_t entry_offset;
    uint32_t first_cluster;
    uint32_t size;
    uint32_t position;
    bool writable;
    // The clusters, followed once while only read; a write forgets them.
    std::vector<uint32_t> chain;
    bool chain_known = false;
};

// `file.volume` must be mounted. DOS error codes as the file services give them.
DosError fat_open_file(FatFile& file, const char* path, int mode);
DosError fat_create_file(FatFile& file, const char* path, uint8_t attributes);
DosError fat_read_file(FatFile& file, void* buffer, uint32_t count, uint32_t& done);
// A write of 0 bytes sets the file's length to the position, as DOS does.
DosError fat_write_file(FatFile& file, const void* buffer, uint32_t count, uint32_t& done);

// Where a file's bytes lie on the medium: byte ranges of whole sectors in file order, which
// hold its `size` bytes and at most a sector's rest beyond them.
struct MediumRun {
    uint64_t offset;
    uint32_t length;
};
struct FileRuns {
    uint32_t size = 0;
    std::vector<MediumRun> runs;
};
// The runs of a file of `size` bytes whose chain starts at `first_cluster`, as its directory
// entry says, for reading it whole without a handle. False when the chain ends before the
// size does.
bool fat_file_runs(FatVolume& volume, uint32_t first_cluster, uint32_t size, FileRuns& file);

DosError fat_delete_file(FatVolume& volume, const char* path);
DosError fat_rename_file(FatVolume& volume, const char* from, const char* to);
DosError fat_get_attributes(FatVolume& volume, const char* path, uint8_t& attributes);
DosError fat_get_long_name(FatVolume& volume, const char* path, std::string& long_name);
DosError fat_set_attributes(FatVolume& volume, const char* path, uint8_t attributes);
