#include "archive/archive_input.h"

#include "platform/disk/dos/dos_files.h"

#include <limits>

ArchiveInput::~ArchiveInput() {
    if (handle >= 0) {
        dos_close(handle);
    }
}

ArchiveError archive_open(ArchiveInput& input, const char* path) {
    if (dos_open(path, OPEN_READ, input.handle) != DOS_OK) {
        input.handle = -1;
        return ArchiveError::DISK_ERROR;
    }
    return ArchiveError::OK;
}

ArchiveError archive_read_at(ArchiveInput& input, int64_t position, uint8_t* buffer, uint32_t count,
                             uint32_t& done) {
    done = 0;
    // Positions come from header fields: a damaged one may point anywhere.
    if (position < 0 || position > std::numeric_limits<int32_t>::max()) {
        return ArchiveError::SEEK_FAILED;
    }
    uint32_t reached = 0;
    if (dos_seek(input.handle, static_cast<int32_t>(position), SEEK_FROM_START, reached) !=
        DOS_OK) {
        return ArchiveError::SEEK_FAILED;
    }
    if (dos_read(input.handle, buffer, count, done) != DOS_OK) {
        done = 0;
        return ArchiveError::DISK_ERROR;
    }
    return ArchiveError::OK;
}

ArchiveError archive_length(ArchiveInput& input, int64_t& length) {
    uint32_t end = 0;
    if (dos_seek(input.handle, 0, SEEK_FROM_END, end) != DOS_OK) {
        return ArchiveError::SEEK_FAILED;
    }
    length = end;
    return ArchiveError::OK;
}
