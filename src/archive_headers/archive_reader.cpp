#include "archive_headers/archive_reader.h"

#include "archive_headers/header_walk.h"

#include <new>

namespace {

using HeaderReader = HeaderOutcome (*)(HeaderWalk&, ArchiveMember&);

HeaderReader reader_for(ArchiveFormat format) {
    switch (format) {
    case ArchiveFormat::ZIP:
        return read_zip_header;
    case ArchiveFormat::ARJ:
    case ArchiveFormat::ARJ_VOLUME:
        return read_arj_header;
    case ArchiveFormat::PAK:
        return read_pak_header;
    case ArchiveFormat::LZH:
        return read_lzh_header;
    case ArchiveFormat::ZOO:
        return read_zoo_header;
    }
    return nullptr;
}

} // namespace

ArchiveError walk_archive_members(const char* path, ArchiveFormat format,
                                  const std::function<bool(const ArchiveMember&)>& take) {
    HeaderReader read_header = reader_for(format);
    if (read_header == nullptr) {
        return ArchiveError::NOT_ZIP; // no format of ours: nothing to read it as
    }
    ArchiveInput input;
    ArchiveError error = archive_open(input, path);
    if (error != ArchiveError::OK) {
        return error;
    }
    HeaderWalk walk{input, format};
    for (;;) {
        ArchiveMember member{};
        switch (read_header(walk, member)) {
        case HeaderOutcome::SKIPPED:
            continue;
        case HeaderOutcome::LIST_END:
            return ArchiveError::OK;
        case HeaderOutcome::FAILED:
            return walk.error;
        case HeaderOutcome::MEMBER:
            break;
        }
        if (!take(member)) {
            return ArchiveError::NO_MEMORY;
        }
    }
}

ArchiveError read_archive_members(const char* path, ArchiveFormat format,
                                  std::vector<ArchiveEntry>& entries) {
    ArchiveError error = ArchiveError::NO_MEMORY;
    try {
        error = walk_archive_members(path, format, [&](const ArchiveMember& member) {
            entries.push_back(make_member_row(member));
            return entries.size() < ARCHIVE_MEMBER_LIMIT;
        });
    } catch (const std::bad_alloc&) {
        error = ArchiveError::NO_MEMORY;
    }
    if (error != ArchiveError::OK) {
        entries.clear();
    }
    return error;
}
