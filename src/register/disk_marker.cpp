#include "register/disk_marker.h"

#include "catalog/records.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"
#include "settings/drives.h"
#include "tui/dialogs.h"

#include <cstdio>

namespace {

// DOS passes over hidden and system files unless the search mask names those attributes, and a
// marker carries both.
constexpr uint8_t MARKER_SEARCH_MASK = 0x27;
constexpr int MARKER_PATH_SIZE = 16;

void marker_path(const ScanMedium& medium, const char* disk_id, char path[MARKER_PATH_SIZE]) {
    std::snprintf(path, MARKER_PATH_SIZE, "%s\\VRQ%s", medium_root(medium).c_str(), disk_id);
}

DosError create_empty_file(const char* path) {
    // The write-protect question takes its Retry/Abort form for exactly the create call.
    MarkerWriteScope marker_write;
    select_logical_drive();
    int handle = -1;
    DosError result = dos_create(path, 0, handle);
    if (result == DOS_OK) {
        dos_close(handle);
    }
    return result;
}

} // namespace

bool find_disk_marker(char id_out[MARKER_ID_SIZE], const ScanMedium& medium) {
    set_status(StatusIndicator::WAIT);
    bool found_marker = read_disk_marker(id_out, medium);
    set_status(StatusIndicator::READY);
    return found_marker;
}

bool read_disk_marker(char id_out[MARKER_ID_SIZE], const ScanMedium& medium) {
    char pattern[MARKER_PATH_SIZE];
    std::snprintf(pattern, sizeof pattern, "%s\\VRQ*", medium_root(medium).c_str());
    select_logical_drive();
    DosFindData found{};
    bool found_marker = dos_find_first(pattern, MARKER_SEARCH_MASK, found) == DOS_OK;
    if (found_marker) {
        copy_text_field(id_out, found.name + 3, MARKER_ID_SIZE);
    }
    return found_marker;
}

bool create_disk_marker(const char* disk_id, const ScanMedium& medium) {
    set_status(StatusIndicator::WAIT);
    DosError result = write_disk_marker(disk_id, medium);
    set_status(StatusIndicator::READY);
    return result == DOS_OK;
}

DosError write_disk_marker(const char* disk_id, const ScanMedium& medium) {
    char path[MARKER_PATH_SIZE];
    marker_path(medium, disk_id, path);
    DosError result = create_empty_file(path);
    set_file_attributes(path, MARKER_ATTRIBUTES);
    return result;
}

namespace {

// DOS deletes no read-only file; archive alone lets it go. `path` receives the marker's path.
DosError delete_marker(const ScanMedium& medium, const char* disk_id,
                       char (&path)[MARKER_PATH_SIZE]) {
    marker_path(medium, disk_id, path);
    set_file_attributes(path, ATTR_ARCHIVE);
    return dos_delete(path);
}

} // namespace

void remove_disk_marker(const char* disk_id, const ScanMedium& medium) {
    char path[MARKER_PATH_SIZE];
    DosError result = delete_marker(medium, disk_id, path);
    report_if_failed(result, path, DiskAction::DELETE);
}

void take_off_disk_marker(const char* disk_id, const ScanMedium& medium) {
    char path[MARKER_PATH_SIZE];
    DosError result = delete_marker(medium, disk_id, path);
    if (result != DOS_ERR_FILE_NOT_FOUND) {
        report_if_failed(result, path, DiskAction::DELETE);
    }
}

void set_file_attributes(const char* path, uint8_t attributes) {
    dos_set_attributes(path, attributes);
}
