#include "register/remembered_images.h"

#include "catalog/disk_sources.h"
#include "catalog/store.h"
#include "platform/disk/image/source_identity.h"
#include "settings/drives.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool unchanged(const DiskSource& source) {
    return source.identity.kind == SourceKind::IMAGE &&
           remembered_source_state(source) == SourceState::UNCHANGED;
}

// The disk whose remembered image is the image file the current drive holds, unchanged.
std::optional<std::string> disk_of_drive_image() {
    std::string image = drive_image_path(current_drive);
    if (image.empty()) {
        return std::nullopt;
    }
    for (const DiskSource& source : load_disk_sources()) {
        if (resolved_file_path(source.path) == image &&
            source.partition == drive_partition(current_drive) && unchanged(source)) {
            return source.disk_id;
        }
    }
    return std::nullopt;
}

} // namespace

RememberedImageInDrive::RememberedImageInDrive(const char* disk_id) {
    std::optional<DiskSource> source = find_disk_source(disk_id);
    if (source && unchanged(*source)) {
        held.emplace(current_drive, source->path, source->partition);
    }
}

NamedImageInDrive::NamedImageInDrive(const char* disk_id) {
    std::optional<DiskSource> source = find_disk_source(disk_id);
    if (!source || source->identity.kind != SourceKind::IMAGE) {
        return;
    }
    SourceState state = remembered_source_state(*source);
    if (state != SourceState::MISSING) {
        changed = state == SourceState::CHANGED;
        held.emplace(current_drive, source->path, source->partition);
    }
}

bool disk_remembered_at_drive_image(char id_out[MARKER_ID_SIZE]) {
    std::string image = drive_image_path(current_drive);
    if (image.empty()) {
        return false;
    }
    for (const DiskSource& source : load_disk_sources()) {
        if (source.identity.kind == SourceKind::IMAGE && resolved_file_path(source.path) == image &&
            source.partition == drive_partition(current_drive) &&
            is_disk_registered(source.disk_id.c_str())) {
            std::snprintf(id_out, MARKER_ID_SIZE, "%s", source.disk_id.c_str());
            return true;
        }
    }
    return false;
}

bool any_remembered_image() {
    return std::ranges::any_of(load_disk_sources(), [](const DiskSource& source) {
        return source.identity.kind == SourceKind::IMAGE;
    });
}

bool identify_diskette(char id_out[MARKER_ID_SIZE]) {
    // The marker decides when there is one; the sources are consulted only without it.
    if (find_disk_marker(id_out)) {
        return true;
    }
    std::optional<std::string> id = disk_of_drive_image();
    if (!id) {
        return false;
    }
    std::snprintf(id_out, MARKER_ID_SIZE, "%s", id->c_str());
    return true;
}

bool diskette_is(const char* disk_id) {
    char found[MARKER_ID_SIZE] = "";
    return identify_diskette(found) && std::strcmp(found, disk_id) == 0;
}

void remember_drive_source(const char* disk_id) {
    std::string image = drive_image_path(current_drive);
    std::optional<DiskSource> source;
    if (!image.empty()) {
        source = source_as_it_is(disk_id, image);
    }
    if (source) {
        source->partition = drive_partition(current_drive);
    }
    if (source && source->identity.kind == SourceKind::IMAGE) {
        remember_disk_source(*source);
    } else {
        forget_disk_source(disk_id);
    }
}
