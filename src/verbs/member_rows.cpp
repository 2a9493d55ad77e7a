#include "verbs/member_rows.h"

#include "catalog/records.h"
#include "platform/terminal/cp437_utf8.h"

std::string member_text(std::string_view internal) {
    return internal_to_utf8(std::string(internal));
}

std::string archive_note_line(const uint8_t* archive, const ArchiveContents& contents) {
    if (contents.note == ArchiveNote::READ) {
        return {};
    }
    return "tamsolin: " + member_text(record_text(archive + FILE_DISK_ID, DISK_ID_SIZE)) + " " +
           member_text(archive_path_of(archive)) + ": " +
           ARCHIVE_NOTE_TEXTS[static_cast<size_t>(contents.note)] + "\n";
}

void for_each_matching_member(const uint8_t* archive, const ArchiveContents& contents,
                              const std::function<bool(const uint8_t* member)>& matches,
                              const MemberTaker& take) {
    uint8_t stand_in[FILE_RECORD_SIZE];
    for (const IndexedMember& member : contents.members) {
        member_file_record(archive, member, stand_in);
        if (matches(stand_in)) {
            take(archive, member);
        }
    }
}
