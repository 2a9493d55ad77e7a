/*
 * Wraps the patch of a record's bytes in run_disk_operation, whose answer goes straight back to
 * the caller.
 */
#include "browse/record_edit.h"

#include "catalog/store.h"
#include "tui/disk_operation.h"

bool rewrite_record_part(const char* path, uint32_t record_size, uint32_t record_number,
                         uint32_t offset, const uint8_t* bytes, uint32_t count) {
    return run_disk_operation(
        [&] { patch_record(path, record_size, record_number, offset, bytes, count); });
}
