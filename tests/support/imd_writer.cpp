/*
 * Turns a raw sector image into the bytes of an IMD file. After the text header, the tracks are
 * written in the order the layout asks for, each as a five-byte track header, a numbering map,
 * optional cylinder and head maps, and then one data record per sector. The list of positions
 * built for a track drives its maps and its data, so these stay in step.
 */
#include "support/imd_writer.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint8_t MODE_MFM_250 = 5;
constexpr uint8_t CYLINDER_MAP_FLAG = 0x80;
constexpr uint8_t HEAD_MAP_FLAG = 0x40;

bool one_repeated_byte(const std::string& sector) {
    return std::all_of(sector.begin(), sector.end(), [&](char c) { return c == sector[0]; });
}

// Types 2, 4 and 6 are followed by a single byte; 1, 3 and 5 carry the full sector, and 0 carries
// nothing.
bool compressed(uint8_t record) {
    return record != IMD_UNAVAILABLE && record % 2 == 0;
}

} // namespace

ImdWritten imd_from_raw(const std::string& raw, const ImdLayout& layout) {
    ImdWritten written;
    written.file = "IMD 1.18: 24/12/2026 10:00:00\r\nwritten by the tests\x1A";
    size_t sector_bytes = size_t{128} << layout.size_code;
    size_t track_bytes = sector_bytes * static_cast<size_t>(layout.sectors_per_track);
    // The division drops an incomplete last cylinder. With 2 heads, 9 sectors and 512 bytes a
    // cylinder takes 9216 bytes, so a raw image of 368640 bytes gives 40.
    int cylinders =
        static_cast<int>(raw.size() / (track_bytes * static_cast<size_t>(layout.heads)));
    std::vector<std::pair<int, int>> order; // (cylinder, head)
    for (int outer = 0; outer < (layout.side_by_side ? layout.heads : cylinders); ++outer) {
        for (int inner = 0; inner < (layout.side_by_side ? cylinders : layout.heads); ++inner) {
            order.push_back(layout.side_by_side ? std::pair{inner, outer}
                                                : std::pair{outer, inner});
        }
    }
    for (auto [cylinder, head] : order) {
        int track = cylinder * layout.heads + head;
        if (layout.tracks_left_out.count(track)) {
            continue;
        }
        std::vector<int> positions; // places within the track, in the order written
        // Interleaving takes the even places first and the odd ones second: 9 sectors numbered
        // from 1 come out as 1, 3, 5, 7, 9, 2, 4, 6, 8. Without it the first pass already covers
        // the track.
        for (int step = 0; step < 2; ++step) {
            for (int place = step; place < layout.sectors_per_track;
                 place += layout.interleaved ? 2 : 1) {
                positions.push_back(place);
            }
            if (!layout.interleaved) {
                break;
            }
        }
        uint32_t first = static_cast<uint32_t>(track * layout.sectors_per_track);
        // Sectors left out go before the track header is written, so its sector count agrees with
        // the maps and records. The set holds numbers counted over the whole image: place 2 of
        // track 3 is 3 x 9 + 2 = 29.
        std::erase_if(positions,
                      [&](int place) { return layout.left_out.count(first + place) != 0; });
        uint8_t head_byte = static_cast<uint8_t>(head);
        if (layout.sector_maps) {
            // The two flag bits share the byte with the head number and announce the maps appended
            // after the numbering map.
            head_byte |= CYLINDER_MAP_FLAG | HEAD_MAP_FLAG;
        }
        written.file += static_cast<char>(MODE_MFM_250);
        written.file += static_cast<char>(cylinder);
        written.file += static_cast<char>(head_byte);
        written.file += static_cast<char>(positions.size());
        written.file += static_cast<char>(layout.size_code);
        for (int place : positions) {
            written.file += static_cast<char>(layout.first_number + place);
        }
        if (layout.sector_maps) {
            written.file.append(positions.size(), static_cast<char>(cylinder));
            written.file.append(positions.size(), static_cast<char>(head));
        }
        for (int place : positions) {
            uint32_t logical = first + static_cast<uint32_t>(place);
            std::string data = raw.substr(logical * sector_bytes, sector_bytes);
            auto chosen = layout.records.find(logical);
            uint8_t record =
                chosen != layout.records.end()
                    ? chosen->second
                    : static_cast<uint8_t>(one_repeated_byte(data) ? IMD_COMPRESSED : IMD_NORMAL);
            written.file += static_cast<char>(record);
            if (compressed(record)) {
                written.file += data[0];
                ++written.compressed;
            } else if (record != IMD_UNAVAILABLE) {
                written.file += data;
            }
        }
    }
    return written;
}
