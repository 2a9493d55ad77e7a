#include "maint/compaction.h"

#include "catalog/records.h"
#include "maint/work_files.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"

#include <cstring>

namespace {

// The first word of every database record is its deleted flag.
bool record_in_use(const uint8_t* record) {
    return load_16(record) == 0;
}

} // namespace

FileCompaction::~FileCompaction() {
    if (!work.empty()) {
        dos_delete(work.c_str());
        work_file_gone(work);
    }
}

CompactionStart compaction_begin(FileCompaction& compaction, const char* dir, const char* name,
                                 uint32_t record_size, uint64_t free_bytes) {
    compaction.path = join_database_path(dir, name);
    uint32_t length = file_length(compaction.path.c_str(), true);
    if (length == 0) {
        return CompactionStart::NOTHING_TO_DO;
    }
    // The copy needs room for a file as long as the database file.
    if (free_bytes <= length) {
        return CompactionStart::NO_ROOM;
    }
    if (length % record_size != 0) {
        report_disk_error(); // the file ends in a partial record
    }
    if (!allocate_block(compaction.in_buffer, COMPACTION_BUFFER_SIZE, record_size) ||
        !allocate_block(compaction.out_buffer, COMPACTION_BUFFER_SIZE, record_size)) {
        return CompactionStart::NO_MEMORY;
    }
    compaction.records = length / record_size;
    compaction.read = 0;
    create_work_file(dir, compaction.work);
    reader_open(compaction.in, compaction.path.c_str(), record_size, compaction.in_buffer);
    writer_create(compaction.out, compaction.work.c_str(), record_size, compaction.out_buffer);
    return CompactionStart::STARTED;
}

void compaction_copy(FileCompaction& compaction, uint32_t until) {
    for (; compaction.read < until; ++compaction.read) {
        const uint8_t* record = reader_next(compaction.in);
        if (!record) {
            report_disk_error(); // the file became shorter while it was copied
        }
        if (record_in_use(record)) {
            writer_put(compaction.out, record);
        } else if (load_16(record) == RECORD_UNCOMMITTED) {
            ++compaction.uncommitted;
        }
    }
}

void compaction_finish(FileCompaction& compaction) {
    // Both streams are closed before the rename, so neither file is still open here when its name
    // changes.
    reader_close(compaction.in);
    writer_close(compaction.out, true);
    replace_with_work_file(compaction.work.c_str(), compaction.path.c_str());
    // Cleared only after the replacement: if that fails by an exception, the name is still there
    // for the destructor to delete.
    compaction.work.clear();
}
