#include "browse/record_edit.h"

#include "catalog/store.h"
#include "frame/disk_error.h"
#include "tui/dialogs.h"

bool rewrite_record_part(const char* path, uint32_t record_size, uint32_t record_number,
                         uint32_t offset, const uint8_t* bytes, uint32_t count) {
    set_status(1);
    try {
        DiskRecoveryPoint armed;
        patch_record(path, record_size, record_number, offset, bytes, count);
    } catch (const DiskOperationAbandoned&) {
        return false;
    }
    set_status(0);
    return true;
}
