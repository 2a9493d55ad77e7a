#include "browse/deletion.h"

#include "browse/pending_row_actions.h"
#include "catalog/data_paths.h"
#include "catalog/record_file.h"
#include "catalog/store.h"
#include "platform/disk_error.h"
#include "platform/dos_files.h"
#include "tui/dialogs.h"
#include "tui/disk_operation.h"
#include "tui/progress_window.h"

namespace {

bool mark_record_deleted(const char* path, uint32_t record_size, uint32_t record_number) {
    return run_disk_operation([&] {
        RecordFile file;
        record_file_open(file, path, OPEN_READ_WRITE, record_size);
        record_file_seek_record(file, record_number);
        uint8_t raw[FILE_RECORD_SIZE];
        if (!record_file_read(file, raw)) {
            report_disk_error(); // the row names a slot past the end of the file
        }
        // The deleted word is the first field of both records.
        raw[0] = 1;
        raw[1] = 0;
        record_file_back_one(file);
        record_file_write(file, raw);
        record_file_close(file);
    });
}

} // namespace

bool mark_disk_record_deleted(uint32_t record_number) {
    return mark_record_deleted(data_paths.disks.c_str(), DISK_RECORD_SIZE, record_number);
}

bool mark_file_record_deleted(uint32_t record_number) {
    return mark_record_deleted(data_paths.files.c_str(), FILE_RECORD_SIZE, record_number);
}

void delete_disk_entry(const DiskListEntry& entry) {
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
    offer_marker_removal(entry.disk_id);
}

bool delete_file_entry(const FileListEntry& entry) {
    if (ask_pair("Delete file ", entry.name, " from database ?", PAIR_YES_NO) != 1) {
        return false;
    }
    if (!mark_file_record_deleted(static_cast<uint32_t>(entry.record_index))) {
        return false;
    }
    offer_file_removal_from_diskette(entry);
    return true;
}
