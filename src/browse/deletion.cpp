#include "browse/deletion.h"

#include "browse/diskette_deletion.h"
#include "browse/record_edit.h"
#include "catalog/catalogue_lock.h"
#include "catalog/content_hashes.h"
#include "catalog/data_paths.h"
#include "catalog/disk_sources.h"
#include "catalog/records.h"
#include "catalog/store.h"
#include "register/remembered_images.h"
#include "tui/dialogs.h"
#include "tui/disk_operation.h"
#include "tui/progress_window.h"

#include <optional>

namespace {

// The deleted word is the first field of both records.
constexpr uint8_t DELETED_WORD[2] = {1, 0};

} // namespace

bool mark_disk_record_deleted(uint32_t record_number) {
    return rewrite_record_part(data_paths.disks.c_str(), DISK_RECORD_SIZE, record_number,
                               DISK_DELETED, DELETED_WORD, sizeof DELETED_WORD);
}

bool mark_file_record_deleted(uint32_t record_number) {
    return rewrite_record_part(data_paths.files.c_str(), FILE_RECORD_SIZE, record_number,
                               FILE_DELETED, DELETED_WORD, sizeof DELETED_WORD);
}

void delete_disk_entry(const DiskListEntry& entry) {
    {
        // The disk and its files go in one change: no other program sees files without
        // their disk.
        CatalogueChangeLock changing;
        if (!mark_disk_record_deleted(static_cast<uint32_t>(entry.record_index))) {
            return;
        }
        bool removed = run_disk_operation([&] {
            FileProgressWindow window("Deleting from database.");
            remove_disk_files(entry.disk_id, show_progress_file_name);
        });
        if (!removed) {
            return;
        }
    }
    offer_marker_removal(entry.disk_id);
    // Only now: the marker removal may still want the disk's remembered image.
    run_disk_operation([&] { forget_disk_source(entry.disk_id); });
}

bool delete_file_entry(const FileListEntry& entry) {
    if (ask_pair("Delete file ", entry.name, " from database ?", ButtonPair::YES_NO) != 1) {
        return false;
    }
    std::optional<RememberedImageInDrive> image; // for the deletion and the measuring
    if (!run_disk_operation([&] {
            forget_file_hash(entry.disk_id, entry.dir_path, entry.name);
            image.emplace(entry.disk_id);
        }) ||
        !mark_file_record_deleted(static_cast<uint32_t>(entry.record_index))) {
        return false;
    }
    if (delete_file_from_diskette(entry.dir_path, entry.name, entry.disk_id)) {
        measure_disk_again(entry.disk_id);
        // The image was changed here; it stays the disk's remembered image as it is now.
        run_disk_operation([&] {
            if (find_disk_source(entry.disk_id)) {
                remember_drive_source(entry.disk_id);
            }
        });
    }
    return true;
}
