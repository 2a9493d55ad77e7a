#include "archive/archive_reader.h"

#include "archive/header_walk.h"

#include <new>

namespace {

using HeaderReader = HeaderOutcome (*)(HeaderWalk&, ArchiveMember&);

// Both ARJ formats share one reader. Null comes back only for a value outside the listed formats.
HeaderReader reader_for(ArchiveFormat format) {
    switch (format) {
    case ARCHIVE_ZIP:
        return read_zip_header;
    case ARCHIVE_ARJ:
    case ARCHIVE_ARJ_VOLUME:
        return read_arj_header;
    case ARCHIVE_PAK:
        return read_pak_header;
    case ARCHIVE_LZH:
        return read_lzh_header;
    case ARCHIVE_ZOO:
        return read_zoo_header;
    }
    return nullptr;
}

ArchiveError walk_headers(const char* path, ArchiveFormat format,
                          std::vector<ArchiveEntry>& entries) {
    HeaderReader read_header = reader_for(format);
    if (read_header == nullptr) {
        return ARCHIVE_NOT_ZIP; // no format of ours: nothing to read it as
    }
    ArchiveInput input;
    ArchiveError error = archive_open(input, path);
    if (error != ARCHIVE_OK) {
        return error;
    }
    HeaderWalk walk{input, format};
    for (;;) {
        ArchiveMember member{};
        switch (read_header(walk, member)) {
        case HeaderOutcome::SKIPPED:
            continue;
        case HeaderOutcome::LIST_END:
            return ARCHIVE_OK;
        case HeaderOutcome::FAILED:
            return walk.error;
        case HeaderOutcome::MEMBER:
            break;
        }
        entries.push_back(make_member_row(member));
        if (entries.size() >= ARCHIVE_MEMBER_LIMIT) {
            return ARCHIVE_NO_MEMORY;
        }
    }
}

} // namespace

ArchiveError read_archive_members(const char* path, ArchiveFormat format,
                                  std::vector<ArchiveEntry>& entries) {
    ArchiveError error = ARCHIVE_NO_MEMORY;
    try {
        error = walk_headers(path, format, entries);
    } catch (const std::bad_alloc&) {
        error = ARCHIVE_NO_MEMORY;
    }
    if (error != ARCHIVE_OK) {
        entries.clear();
    }
    return error;
}
