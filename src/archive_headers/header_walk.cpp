#include "archive_headers/header_walk.h"

#include <algorithm>

bool read_header_bytes(HeaderWalk& walk, int64_t position, uint32_t count, uint32_t& done) {
    count = std::min(count, HEADER_BUFFER_SIZE);
    ArchiveError error = archive_read_at(walk.input, position, walk.header.data(), count, done);
    if (error != ArchiveError::OK) {
        walk.error = error;
        return false;
    }
    return true;
}

HeaderOutcome fail_header(HeaderWalk& walk, ArchiveError error) {
    walk.error = error;
    return HeaderOutcome::FAILED;
}

std::string_view header_text(const HeaderWalk& walk, uint32_t offset, uint32_t limit) {
    limit = std::min(limit, HEADER_BUFFER_SIZE);
    if (offset >= limit) {
        return {};
    }
    std::string_view text(reinterpret_cast<const char*>(walk.header.data()) + offset,
                          limit - offset);
    return text.substr(0, text.find('\0'));
}
