// Writes ImageDisk (.IMD) files from raw images for the reader's tests, with the choices a
// real dump shows: interleaved numbering maps, tracks stored side by side, cylinder and head
// maps, compressed, unavailable, deleted and bad sectors, and sectors left out.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

// Sector data record types of the format.
enum ImdRecord : uint8_t {
    IMD_UNAVAILABLE = 0,
    IMD_NORMAL = 1,
    IMD_COMPRESSED = 2,
    IMD_DELETED = 3,
    IMD_COMPRESSED_DELETED = 4,
    IMD_DATA_ERROR = 5,
    IMD_COMPRESSED_ERROR = 6,
};

struct ImdLayout {
    int heads = 2;
    int sectors_per_track = 9;
    int size_code = 2; // 128 << 2 = 512-byte sectors
    int first_number = 1;
    bool interleaved = false;  // numbering map 1, 3, 5, ..., 2, 4, ...
    bool side_by_side = false; // every track of head 0 first, then those of head 1
    bool sector_maps = false;  // cylinder and head maps after the numbering map
    // Record types by logical sector, instead of compressed for a sector of one repeated
    // byte and normal otherwise.
    std::map<uint32_t, uint8_t> records{};
    std::set<uint32_t> left_out{};   // sectors missing from their track altogether
    std::set<int> tracks_left_out{}; // logical track numbers (cylinder x heads + head)
};

struct ImdWritten {
    std::string file;
    int compressed = 0; // records written compressed
};

ImdWritten imd_from_raw(const std::string& raw, const ImdLayout& layout);
