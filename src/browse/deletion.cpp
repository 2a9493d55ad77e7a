#include "browse/deletion.h"

#include "browse/diskette_deletion.h"
#include "catalog/archive_index.h"
#include "catalog/catalogue_lock.h"
#include "catalog/content_hashes.h"
#include "catalog/disk_sources.h"
#include "catalog/records.h"
#include "catalog/side_file_upkeep.h"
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

ShownChange delete_disk_entry(const DiskListEntry& entry) {
    ShownChange change = run_shown_change([&] {
        CatalogueChangeLock lock; // the disk and its files go as one change
        patch_shown_record(shown_record(entry), DISK_DELETED, DELETED_WORD, sizeof DELETED_WORD);
        FileProgressWindow window("Deleting from database.");
        remove_disk_files(entry.disk_id, show_progress_file_name);
    });
    if (change != ShownChange::WRITTEN) {
        return change;
    }
    offer_marker_removal(entry.disk_id);
    // Only now: the marker removal may still want the disk's remembered image.
    run_disk_operation([&] { forget_disk_source(entry.disk_id); });
    return change;
}

ShownChange delete_file_entry(const FileListEntry& entry) {
    if (ask_pair("Delete file ", entry.name, " from database ?", ButtonPair::YES_NO) !=
        PairAnswer::FIRST) {
        return ShownChange::FAILED;
    }
    std::optional<RememberedImageInDrive> image; // for the deletion and the measuring
    ShownFile shown = shown_record(entry);
    ShownChange change = run_shown_change([&] {
        CatalogueChangeLock lock;
        // The hash goes only with the file it belongs to.
        check_shown_record(shown);
        forget_file_hash(entry.disk_id, entry.dir_path, entry.name);
        image.emplace(entry.disk_id);
        patch_shown_record(shown, FILE_DELETED, DELETED_WORD, sizeof DELETED_WORD);
        // Its members after the record: nobody reads them once it is gone, and a break in
        // between leaves them unread rather than the file without them.
        forget_record_side_entries(MEMBERS_SIDE_FILE, {shown.record});
    });
    if (change != ShownChange::WRITTEN) {
        return change;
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
    return change;
}
