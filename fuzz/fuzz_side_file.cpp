// The side files' decoder and the VFAT long-name decoder over arbitrary bytes: as records of
// a side file, every entry handed on must encode back to the same records and its payload
// decode as a file's details or a volume without reading outside it; as directory entries,
// the last one short, the long name must come out as valid UTF-8 of at most 255 UTF-16 units.
#include "catalog/long_names.h"
#include "catalog/side_file.h"
#include "platform/disk/fat/vfat_names.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t DIR_ENTRY_BYTES = 32;
constexpr size_t LONG_NAME_UNITS_MOST = 255;
constexpr size_t UTF8_BYTES_MOST = 3 * LONG_NAME_UNITS_MOST;

// True for well-formed UTF-8 without surrogates: what utf16_to_utf8 promises.
bool valid_utf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : 4;
        if ((byte >= 0x80 && byte < 0xC2) || byte > 0xF4 || i + length > text.size()) {
            return false;
        }
        char32_t c = length == 1 ? byte : byte & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            c = (c << 6) | (next & 0x3F);
        }
        bool shortest = length == 1 || (length == 2 && c >= 0x80) || (length == 3 && c >= 0x800) ||
                        (length == 4 && c >= 0x10000);
        if (!shortest || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) {
            return false;
        }
        i += length;
    }
    return true;
}

void check_side_records(const uint8_t* data, size_t size) {
    std::string joined;
    decode_side_entries(
        data, size, joined, [&](const SideEntryView& entry, uint32_t head, uint32_t records) {
            if (entry.payload.size() > SIDE_PAYLOAD_MOST || entry.disk_id.size() >= DISK_ID_SIZE ||
                (size_t{head} + records) * SIDE_RECORD_SIZE > size) {
                __builtin_trap();
            }
            SideEntry whole{entry.kind, std::string(entry.disk_id), entry.record, entry.key,
                            std::string(entry.payload)};
            std::vector<uint8_t> again;
            encode_side_entry(whole, again);
            std::string joined_again;
            size_t found = decode_side_entries(
                again.data(), again.size(), joined_again,
                [&](const SideEntryView& back, uint32_t, uint32_t) {
                    if (back.payload != whole.payload || back.disk_id != whole.disk_id ||
                        back.record != whole.record || back.key != whole.key ||
                        back.kind != whole.kind) {
                        __builtin_trap();
                    }
                });
            if (found != 1 || again.size() != size_t{records} * SIDE_RECORD_SIZE) {
                __builtin_trap();
            }
            FileDetails details;
            if (decode_file_details(entry.payload, details) &&
                encode_file_details(details) != entry.payload) {
                __builtin_trap();
            }
            VolumeIdentity volume;
            decode_volume(entry.payload, volume);
        });
}

void check_long_name(const uint8_t* data, size_t size) {
    auto entries = static_cast<uint32_t>(size / DIR_ENTRY_BYTES);
    if (entries == 0) {
        return;
    }
    const uint8_t* short_entry = data + size_t{entries - 1} * DIR_ENTRY_BYTES;
    std::string name = vfat_long_name(short_entry, [&](uint32_t distance) -> const uint8_t* {
        return distance < entries ? short_entry - size_t{distance} * DIR_ENTRY_BYTES : nullptr;
    });
    if (!valid_utf8(name) || name.size() > UTF8_BYTES_MOST) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check_side_records(data, size);
    check_long_name(data, size);
    return 0;
}
