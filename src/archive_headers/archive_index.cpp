#include "archive_headers/archive_index.h"

#include "archive_headers/archive_reader.h"
#include "archive_headers/header_walk.h"

#include <new>

namespace {

// What the members' own flags say of a list read to its end; a continuation counts before a
// password, as it is the reason some data is missing.
ArchiveNote note_of_flags(const ArchiveMember& seen) {
    if (seen.continues) {
        return ArchiveNote::CONTINUES;
    }
    if (seen.continued) {
        return ArchiveNote::CONTINUED;
    }
    return seen.encrypted ? ArchiveNote::ENCRYPTED : ArchiveNote::READ;
}

ArchiveNote note_of_error(ArchiveError error) {
    switch (error) {
    case ArchiveError::NO_MEMORY:
        return ArchiveNote::TOO_MANY;
    case ArchiveError::DISK_ERROR:
        return ArchiveNote::UNREADABLE;
    default:
        return ArchiveNote::DAMAGED;
    }
}

} // namespace

ArchiveNote read_archive_index(const char* path, ArchiveFormat format,
                               std::vector<IndexedMember>& members) {
    members.clear();
    ArchiveMember seen{}; // the flags of every member, or-ed
    ArchiveError error = ArchiveError::OK;
    try {
        error = walk_archive_members(path, format, [&](const ArchiveMember& member) {
            // The viewer stops at its limit and shows none; the index keeps those before it.
            if (members.size() + 1 >= ARCHIVE_MEMBER_LIMIT) {
                return false;
            }
            IndexedMember& kept = members.emplace_back();
            std::string_view name = member.name.substr(0, member.name.find('\0'));
            kept.path.assign(name);
            kept.normal_size = static_cast<uint32_t>(member.normal_size);
            kept.packed_size = static_cast<uint32_t>(member.packed_size);
            kept.method = member.method;
            kept.date = member.date;
            kept.time = member.time;
            seen.continues = seen.continues || member.continues;
            seen.continued = seen.continued || member.continued;
            seen.encrypted = seen.encrypted || member.encrypted;
            return true;
        });
    } catch (const std::bad_alloc&) {
        error = ArchiveError::NO_MEMORY;
    }
    if (error == ArchiveError::NOT_ZIP && zip_ends_a_split_archive(path)) {
        return ArchiveNote::CONTINUED;
    }
    return error == ArchiveError::OK ? note_of_flags(seen) : note_of_error(error);
}
