// FAT directories: the fixed root area or a cluster chain, seen as a list of 32-byte
// entries in on-disk order, and the lookups of DOS paths in them.
#pragma once

#include "platform/disk/fat/fat_volume.h"
#include "platform/disk/medium/dos_types.h"
#include "platform/disk/medium/dos_wildcard.h"

#include <cstdint>
#include <string>
#include <vector>

// A directory entry:
//   0 DIR_Name[11]   11 DIR_Attr   12 DIR_NTRes   13 DIR_CrtTimeTenth   14 DIR_CrtTime
//  16 DIR_CrtDate    18 DIR_LstAccDate   20 DIR_FstClusHI   22 DIR_WrtTime   24 DIR_WrtDate
//  26 DIR_FstClusLO  28 DIR_FileSize
constexpr int DIR_Name = 0;
constexpr int DIR_Attr = 11;
constexpr int DIR_NTRes = 12;
constexpr int DIR_CrtTimeTenth = 13;
constexpr int DIR_CrtTime = 14;
constexpr int DIR_CrtDate = 16;
constexpr int DIR_LstAccDate = 18;
constexpr int DIR_FstClusHI = 20;
constexpr int DIR_WrtTime = 22;
constexpr int DIR_WrtDate = 24;
constexpr int DIR_FstClusLO = 26;
constexpr int DIR_FileSize = 28;
constexpr uint32_t DIR_ENTRY_SIZE = 32;

constexpr uint8_t DIR_END_MARK = 0x00;     // first name byte: this and all later entries are free
constexpr uint8_t DIR_DELETED_MARK = 0xE5; // first name byte: a deleted entry
constexpr uint8_t ATTR_LONG_NAME = 0x0F;   // read-only + hidden + system + label

struct FatDir {
    uint32_t cluster; // 0 for the root
    std::vector<uint32_t> sectors;
    std::vector<uint32_t> ancestors; // the clusters of the folders above, the root's 0 first
};

// A directory by its first cluster as entries store it (0 is the root, as in "..").
FatDir fat_open_dir(FatVolume& volume, uint32_t cluster);
uint32_t fat_dir_entry_count(const FatVolume& volume, const FatDir& dir);
// The entry in the window: valid until the next window access.
uint8_t* fat_dir_entry(FatVolume& volume, const FatDir& dir, uint32_t index);
uint32_t fat_entry_cluster(const uint8_t* entry);

// An entry that is neither free, deleted, a long-name piece nor the volume label.
bool fat_is_named_entry(const uint8_t* entry);

// True when the directory entry names a subdirectory that may be entered from `dir`: a
// damaged one pointing at the root, at `dir` itself, at a folder above it or outside the
// volume would lead a walk round in circles, and one whose chain breaks cannot be read
// whole. The entry's window may be gone afterwards.
bool fat_is_enterable_dir(FatVolume& volume, const FatDir& dir, const uint8_t* entry);
bool fat_is_dot_entry(const uint8_t* entry);

// Finds a file or directory by its 11-byte name; false when it is not there.
bool fat_dir_lookup(FatVolume& volume, const FatDir& dir, const uint8_t name[DOS_NAME_BYTES],
                    uint32_t& index);
// Resolves all but the last name of the path and gives that last name in 11-byte form.
// DOS_ERR_PATH_NOT_FOUND for a missing directory, DOS_ERR_FILE_NOT_FOUND for the root.
DosError fat_open_parent(FatVolume& volume, const char* path, FatDir& dir,
                         uint8_t name[DOS_NAME_BYTES]);

struct FatEntryRef {
    FatDir dir;
    uint32_t index;
};
// The entry of an existing file or directory, or a DOS error.
DosError fat_find_entry(FatVolume& volume, const char* path, FatEntryRef& ref);
// A free entry in the directory, extending a subdirectory by a cluster when it is full.
// DOS_ERR_ACCESS_DENIED when the root is full or no cluster is left.
DosError fat_dir_free_slot(FatVolume& volume, FatDir& dir, uint32_t& index);
// The long name that the long-name entries just before the entry give it, in UTF-8; empty
// when it has none, or when they do not belong to it (their checksum is another name's).
std::string fat_long_name(FatVolume& volume, const FatDir& dir, uint32_t index);
// Marks the entry and the long-name entries just before it deleted.
void fat_dir_delete(FatVolume& volume, const FatDir& dir, uint32_t index);
