#include "platform/disk/image/imd_image.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr char SIGNATURE[] = "IMD ";
constexpr size_t SIGNATURE_LENGTH = sizeof SIGNATURE - 1;
constexpr uint8_t HEADER_END = 0x1A;
constexpr size_t TRACK_HEADER_BYTES = 5;
constexpr uint8_t HIGHEST_MODE = 5;
constexpr uint8_t HAS_CYLINDER_MAP = 0x80;
constexpr uint8_t HAS_HEAD_MAP = 0x40;
constexpr uint8_t HEAD_MASK = 0x3F;
constexpr uint8_t HIGHEST_HEAD = 1;
constexpr uint8_t HIGHEST_SIZE_CODE = 6; // 128 << 6 = 8192 bytes
constexpr size_t SMALLEST_SECTOR = 128;

// Sector data record types: 0 unavailable; 1 to 8 hold data, the even ones compressed to
// one fill byte; 3, 4, 7, 8 carry a deleted-data mark, 5 to 8 were read with a data error.
constexpr uint8_t RECORD_UNAVAILABLE = 0;
constexpr uint8_t HIGHEST_RECORD = 8;
constexpr uint8_t FIRST_ERROR_RECORD = 5;

bool is_compressed(uint8_t record) {
    return record % 2 == 0;
}

// One sector as the file holds it.
struct DumpedSector {
    uint8_t cylinder;
    uint8_t head;
    uint8_t number;
    bool readable;
    bool compressed;
    size_t data; // file offset of the data, or of the fill byte
};

// Reads the file front to back; every read is checked against its end.
struct Cursor {
    std::span<const uint8_t> file;
    size_t at = 0;

    bool has(size_t count) const { return count <= file.size() - at; }
    std::span<const uint8_t> take(size_t count) {
        std::span<const uint8_t> taken = file.subspan(at, count);
        at += count;
        return taken;
    }
};

struct Dump {
    size_t sector_bytes = 0;
    std::vector<DumpedSector> sectors;
};

// Reads one track record into `dump`; false when it is cut short or inconsistent.
bool read_track(Cursor& cursor, Dump& dump, std::set<std::pair<int, int>>& tracks_seen) {
    if (!cursor.has(TRACK_HEADER_BYTES)) {
        return false;
    }
    std::span<const uint8_t> header = cursor.take(TRACK_HEADER_BYTES);
    uint8_t mode = header[0];
    uint8_t cylinder = header[1];
    uint8_t head_flags = header[2];
    uint8_t head = head_flags & HEAD_MASK;
    size_t count = header[3];
    uint8_t size_code = header[4];
    if (mode > HIGHEST_MODE || head > HIGHEST_HEAD ||
        (head_flags & ~(HAS_CYLINDER_MAP | HAS_HEAD_MAP | HEAD_MASK))) {
        return false;
    }
    if (size_code > HIGHEST_SIZE_CODE || !tracks_seen.insert({cylinder, head}).second) {
        return false;
    }
    size_t maps =
        1 + ((head_flags & HAS_CYLINDER_MAP) ? 1 : 0) + ((head_flags & HAS_HEAD_MAP) ? 1 : 0);
    if (!cursor.has(count * maps)) {
        return false;
    }
    // Sectors are placed by the track they were read from; the cylinder and head numbers
    // written in their headers do not move them.
    std::span<const uint8_t> numbers = cursor.take(count);
    cursor.take(count * (maps - 1));
    if (count == 0) {
        return true;
    }
    size_t sector_bytes = SMALLEST_SECTOR << size_code;
    if (dump.sector_bytes != 0 && dump.sector_bytes != sector_bytes) {
        return false;
    }
    dump.sector_bytes = sector_bytes;
    std::set<uint8_t> numbers_seen;
    for (uint8_t number : numbers) {
        if (!numbers_seen.insert(number).second || !cursor.has(1)) {
            return false;
        }
        uint8_t record = cursor.take(1)[0];
        if (record > HIGHEST_RECORD) {
            return false;
        }
        if (record == RECORD_UNAVAILABLE) {
            continue;
        }
        size_t stored = is_compressed(record) ? 1 : sector_bytes;
        if (!cursor.has(stored)) {
            return false;
        }
        dump.sectors.push_back({cylinder, head, number, record < FIRST_ERROR_RECORD,
                                is_compressed(record), cursor.at});
        cursor.take(stored);
    }
    return true;
}

} // namespace

bool imd_signature(std::span<const uint8_t> head) {
    return head.size() >= SIGNATURE_LENGTH &&
           std::memcmp(head.data(), SIGNATURE, SIGNATURE_LENGTH) == 0;
}

std::optional<MemoryImage> imd_decode(std::span<const uint8_t> file, size_t limit) {
    if (!imd_signature(file)) {
        return std::nullopt;
    }
    auto header_end = std::find(file.begin(), file.end(), HEADER_END);
    if (header_end == file.end()) {
        return std::nullopt;
    }
    Cursor cursor{file, static_cast<size_t>(header_end - file.begin()) + 1};
    Dump dump;
    std::set<std::pair<int, int>> tracks_seen;
    while (cursor.at < file.size()) {
        if (!read_track(cursor, dump, tracks_seen)) {
            return std::nullopt;
        }
    }
    if (dump.sectors.empty() || dump.sector_bytes < MEMORY_IMAGE_UNIT) {
        return std::nullopt;
    }
    // The geometry spans every sector held; whatever it covers that the dump lacks stays
    // unreadable.
    uint8_t first_number = 255;
    uint8_t last_number = 0;
    uint8_t last_cylinder = 0;
    uint8_t last_head = 0;
    for (const DumpedSector& sector : dump.sectors) {
        first_number = std::min(first_number, sector.number);
        last_number = std::max(last_number, sector.number);
        last_cylinder = std::max(last_cylinder, sector.cylinder);
        last_head = std::max(last_head, sector.head);
    }
    size_t per_track = size_t{last_number} - first_number + 1;
    size_t heads = size_t{last_head} + 1;
    size_t total_sectors = (size_t{last_cylinder} + 1) * heads * per_track;
    if (total_sectors > limit / dump.sector_bytes) {
        return std::nullopt;
    }
    MemoryImage image;
    image.bytes.assign(total_sectors * dump.sector_bytes, 0);
    image.unreadable.assign(image.bytes.size() / MEMORY_IMAGE_UNIT, true);
    size_t units_per_sector = dump.sector_bytes / MEMORY_IMAGE_UNIT;
    for (const DumpedSector& sector : dump.sectors) {
        if (!sector.readable) {
            continue;
        }
        size_t logical = (size_t{sector.cylinder} * heads + sector.head) * per_track +
                         (sector.number - first_number);
        uint8_t* place = image.bytes.data() + logical * dump.sector_bytes;
        if (sector.compressed) {
            std::memset(place, file[sector.data], dump.sector_bytes);
        } else {
            std::memcpy(place, file.data() + sector.data, dump.sector_bytes);
        }
        std::fill_n(image.unreadable.begin() +
                        static_cast<std::ptrdiff_t>(logical * units_per_sector),
                    units_per_sector, false);
    }
    return image;
}
