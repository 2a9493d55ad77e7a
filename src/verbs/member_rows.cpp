#include "verbs/member_rows.h"

#include "catalog/records.h"
#include "platform/terminal/cp437_utf8.h"

#include <cstdio>

std::string_view TimeText::of(uint16_t time) {
    int hours = time >> 11;
    int minutes = (time >> 5) & 0x3F;
    int seconds = (time & 0x1F) * 2;
    const int digits[] = {hours / 10,   hours % 10,   minutes / 10,
                          minutes % 10, seconds / 10, seconds % 10};
    constexpr int PLACES[] = {0, 1, 3, 4, 6, 7};
    for (int i = 0; i < 6; ++i) {
        text[PLACES[i]] = static_cast<char>('0' + digits[i] % 10);
    }
    text[2] = text[5] = ':';
    return {text, sizeof text};
}

std::string member_text(std::string_view internal) {
    return internal_to_utf8(std::string(internal));
}

void for_each_listed_member(const std::function<bool(const uint8_t* archive)>& disk_wanted,
                            const std::function<bool(const uint8_t* member)>& matches,
                            const MemberTaker& take) {
    uint8_t stand_in[FILE_RECORD_SIZE];
    for_each_indexed_archive(
        disk_wanted, [&](const uint8_t* archive, const ArchiveContents& contents) {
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
