#include "catalog/long_names.h"

#include "catalog/catalogue_lock.h"
#include "catalog/data_paths.h"
#include "catalog/record_file.h"
#include "catalog/side_file_upkeep.h"
#include "platform/base/ascii_text.h"
#include "platform/base/little_endian.h"

#include <array>
#include <cstdio>

namespace {

// A file's payload: its time, its attributes, the length of its long name, the long name
// and the long folder path after it.
constexpr size_t AT_TIME = 0;
constexpr size_t AT_ATTRIBUTES = 2;
constexpr size_t AT_NAME_LENGTH = 3;
constexpr size_t AT_NAME = 5;
// A volume's payload: whether it has a serial number, the number and the label after it.
constexpr size_t AT_HAS_SERIAL = 0;
constexpr size_t AT_SERIAL = 1;
constexpr size_t AT_LABEL = 5;

const uint8_t* bytes_of(std::string_view text) {
    return reinterpret_cast<const uint8_t*>(text.data());
}

// The details a payload holds, where it lies; false (and nothing known) when it is too
// short for its lengths.
bool details_in(std::string_view payload, FileDetailsView& details) {
    if (payload.size() < AT_NAME) {
        return false;
    }
    size_t name_length = load_16(bytes_of(payload) + AT_NAME_LENGTH);
    if (payload.size() < AT_NAME + name_length) {
        return false;
    }
    details.known = true;
    details.time = load_16(bytes_of(payload) + AT_TIME);
    details.attributes = static_cast<uint8_t>(payload[AT_ATTRIBUTES]);
    details.long_name = payload.substr(AT_NAME, name_length);
    details.long_folder = payload.substr(AT_NAME + name_length);
    return true;
}

} // namespace

std::string encode_file_details(const FileDetails& details) {
    std::string payload(AT_NAME, '\0');
    auto* out = reinterpret_cast<uint8_t*>(payload.data());
    std::string_view name(details.long_name);
    name = name.substr(0, UINT16_MAX);
    store_16(out + AT_TIME, details.time);
    out[AT_ATTRIBUTES] = details.attributes;
    store_16(out + AT_NAME_LENGTH, static_cast<uint16_t>(name.size()));
    payload.append(name);
    payload.append(details.long_folder);
    return payload;
}

bool decode_file_details(std::string_view payload, FileDetails& details) {
    FileDetailsView view;
    if (!details_in(payload, view)) {
        return false;
    }
    details = {view.time, view.attributes, std::string(view.long_name),
               std::string(view.long_folder)};
    return true;
}

std::string encode_volume(const VolumeIdentity& volume) {
    std::string payload(AT_LABEL, '\0');
    auto* out = reinterpret_cast<uint8_t*>(payload.data());
    out[AT_HAS_SERIAL] = volume.has_serial ? 1 : 0;
    store_32(out + AT_SERIAL, volume.serial);
    payload.append(volume.label);
    return payload;
}

bool decode_volume(std::string_view payload, VolumeIdentity& volume) {
    if (payload.size() < AT_LABEL) {
        return false;
    }
    volume.has_serial = payload[AT_HAS_SERIAL] != 0;
    volume.serial = volume.has_serial ? load_32(bytes_of(payload) + AT_SERIAL) : 0;
    volume.label = payload.substr(AT_LABEL);
    return true;
}

SideEntry file_details_entry(const uint8_t raw[FILE_RECORD_SIZE], uint32_t number,
                             const FileDetails& details) {
    return file_record_entry(FILE_DETAILS_KIND, number, raw, encode_file_details(details));
}

SideEntry volume_entry(std::string_view disk_id, const VolumeIdentity& volume) {
    SideEntry entry;
    entry.kind = VOLUME_PENDING_KIND;
    entry.disk_id = to_upper_ascii(std::string(disk_id));
    entry.payload = encode_volume(volume);
    return entry;
}

void confirm_disk_volume(const char* disk_id) {
    std::string id = to_upper_ascii(std::string(disk_id));
    retag_side_entries(
        VOLUMES_SIDE,
        [&](const SideEntryView& entry) {
            return entry.kind == VOLUME_PENDING_KIND && entry.disk_id == id;
        },
        VOLUME_KIND);
}

void forget_pending_volume(const char* disk_id) {
    std::string id = to_upper_ascii(std::string(disk_id));
    forget_side_entries(VOLUMES_SIDE, [&](const SideEntryView& entry) {
        return entry.kind == VOLUME_PENDING_KIND && entry.disk_id == id;
    });
}

SideIndex load_names_index() {
    return load_side_index(NAMES_SIDE, FILE_DETAILS_KIND);
}

FileDetailsView file_details_of(const SideIndex& names, uint32_t number,
                                const uint8_t raw[FILE_RECORD_SIZE], std::string& joined) {
    FileDetailsView details;
    if (std::optional<SideEntryView> entry = side_entry_of(names, number, raw, joined)) {
        details_in(entry->payload, details);
    }
    return details;
}

std::unordered_map<std::string, VolumeIdentity> load_volumes() {
    std::unordered_map<std::string, VolumeIdentity> volumes;
    SideIndex index = load_side_index(VOLUMES_SIDE, VOLUME_KIND);
    for_each_side_entry(index, [&](const SideEntryView& entry) {
        VolumeIdentity volume;
        if (entry.kind == VOLUME_KIND && entry.record == NO_RECORD &&
            decode_volume(entry.payload, volume)) {
            volumes[std::string(entry.disk_id)] = std::move(volume);
        }
    });
    return volumes;
}

void copy_names_to(const char* old_id, const char* new_id,
                   const std::vector<std::pair<uint32_t, uint32_t>>& numbers) {
    copy_side_entries(NAMES_SIDE, new_id, numbers);
    auto volumes = load_volumes();
    if (auto volume = volumes.find(to_upper_ascii(std::string(old_id))); volume != volumes.end()) {
        append_side_entries(VOLUMES_SIDE, {volume_entry(new_id, volume->second)});
    }
}

std::string attributes_text(uint8_t attributes) {
    constexpr std::array<std::pair<uint8_t, char>, 4> LETTERS{
        {{ATTR_READ_ONLY, 'r'}, {ATTR_HIDDEN, 'h'}, {ATTR_SYSTEM, 's'}, {ATTR_ARCHIVE, 'a'}}};
    std::string text;
    for (auto [bit, letter] : LETTERS) {
        text += (attributes & bit) ? letter : '-';
    }
    return text;
}

std::string time_text(uint16_t time) {
    constexpr int HOUR_SHIFT = 11;
    constexpr int MINUTE_SHIFT = 5;
    constexpr int MINUTE_MASK = 0x3F;
    constexpr int TWO_SECOND_MASK = 0x1F;
    char text[sizeof "00:00:00"];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", time >> HOUR_SHIFT,
                  (time >> MINUTE_SHIFT) & MINUTE_MASK, 2 * (time & TWO_SECOND_MASK));
    return text;
}
