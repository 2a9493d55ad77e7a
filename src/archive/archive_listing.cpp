#include "archive/archive_listing.h"

#include "archive/archive_directory.h"
#include "archive/archive_window.h"
#include "platform/disk/dos/dos_files.h"
#include "register/remembered_images.h"
#include "settings/drives.h"
#include "tui/dialogs.h"
#include "tui/disk_operation.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>

namespace {

const char* const NO_MEMORY = "Not enough memory for this option !";
constexpr size_t FIRST_ROW_CAPACITY = 10;

const char* error_message(ArchiveError error) {
    switch (error) {
    case ArchiveError::NO_MEMORY:
        return NO_MEMORY;
    case ArchiveError::NOT_ZIP:
        return "This is not a *.ZIP file !";
    case ArchiveError::NOT_ARJ:
        return "This is not a *.ARJ file !";
    case ArchiveError::NOT_PAK:
        return "This is not a *.PAK file !";
    case ArchiveError::SEEK_FAILED:
        return "This file is not compressed !";
    case ArchiveError::NOT_LZH:
        return "This is not a *.LZH file !";
    case ArchiveError::NOT_ZOO:
        return "This is not a *.ZOO file !";
    case ArchiveError::OK: // no failure, and no members either
        return "This archive is empty !";
    case ArchiveError::DISK_ERROR:
        break;
    }
    return nullptr; // the disk error has been shown already
}

// The diskette prompt, the marker check and the file check. False when the user cancelled
// or the file is not there (the user has been told).
bool find_archive_on_diskette(const char* path, const char* name, const char* disk_id) {
    char drive_text[sizeof " for drive " + DRIVE_TEXT_SIZE];
    std::snprintf(drive_text, sizeof drive_text, " for drive %s", current_drive_text().text);
    if (ask_pair("Insert disk ", disk_id, drive_text, ButtonPair::CONTINUE_CANCEL) !=
        PairAnswer::FIRST) {
        return false;
    }
    if (!diskette_is(disk_id)) {
        if (ask_buttons("This is not disk ", disk_id, " !", "[  ~Ignore  ][  @~Cancel  ]") != 1) {
            set_status(StatusIndicator::READY);
            return false;
        }
    }
    uint8_t attributes = 0;
    if (dos_get_attributes(path, attributes) != DOS_OK || (attributes & ATTR_DIRECTORY)) {
        message_box("Cannot find file: ", name, " !");
        return false;
    }
    return true;
}

} // namespace

void open_archive_listing(const char* dir_path, const char* name, const char* disk_id) {
    ArchiveFormat format = ArchiveFormat::ZIP;
    if (!archive_format_of(name, format)) {
        message_box("This is not an archive file !", "", "");
        return;
    }
    show_archive_listing(dir_path, name, disk_id, format);
}

void show_archive_listing(const char* dir_path, const char* name, const char* disk_id,
                          ArchiveFormat format) {
    std::vector<ArchiveEntry> rows;
    try {
        rows.reserve(FIRST_ROW_CAPACITY);
    } catch (const std::bad_alloc&) {
        message_box(NO_MEMORY, "", "");
        return;
    }
    std::string path = std::string(current_drive_text().text) + dir_path + name;
    bool found = false;
    std::optional<RememberedImageInDrive> image; // until the members are read
    if (!run_disk_operation(
            [&] {
                image.emplace(disk_id);
                found = find_archive_on_diskette(path.c_str(), name, disk_id);
            },
            Busy::HIDDEN) ||
        !found) {
        return;
    }
    ArchiveError error = ArchiveError::OK;
    if (read_archive_directory(rows, error, path.c_str(), format) == 0) {
        if (const char* message = error_message(error)) {
            message_box(message, "", "");
        }
        return;
    }
    image.reset();
    browse_archive_rows(rows);
}
