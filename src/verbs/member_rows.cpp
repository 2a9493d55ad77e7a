#include "verbs/member_rows.h"

#include "catalog/records.h"
#include "platform/terminal/cp437_utf8.h"

#include <cstdio>

std::string member_text(std::string_view internal) {
    return internal_to_utf8(std::string(internal));
}

void for_each_listed_member(const ArchiveSource& archives,
                            const std::function<bool(const uint8_t* member)>& matches,
                            const MemberTaker& take) {
    uint8_t stand_in[FILE_RECORD_SIZE];
    archives([&](const uint8_t* archive, const ArchiveContents& contents) {
        if (contents.note != ArchiveNote::READ) {
            std::fprintf(stderr, "tamsolin: %s %s: %s\n",
                         member_text(record_text(archive + FILE_DISK_ID, DISK_ID_SIZE)).c_str(),
                         member_text(archive_path_of(archive)).c_str(),
                         ARCHIVE_NOTE_TEXTS[static_cast<size_t>(contents.note)]);
        }
        for (const IndexedMember& member : contents.members) {
            member_file_record(archive, member, stand_in);
            if (matches(stand_in)) {
                take(archive, member);
            }
        }
    });
}
