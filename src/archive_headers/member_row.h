// The listing row of one archive member, formatted from the values of its header.
#pragma once

#include "archive_headers/archive_entry.h"
#include "catalog/archive_index.h"

#include <cstdint>
#include <string_view>

// "deflated", "lh5", "stored": a member's packing method as a collector knows it.
constexpr int MEMBER_METHOD_SIZE = 9;

struct ArchiveMember {
    std::string_view name; // as stored: may hold a path, need not end with a NUL
    int32_t packed_size;
    int32_t normal_size;
    uint16_t date;     // DOS packed date
    uint16_t time = 0; // DOS packed time
    char method[MEMBER_METHOD_SIZE] = "";
    bool encrypted = false;
    bool continues = false; // goes on in the next volume
    bool continued = false; // began in the previous volume
};

// "75%" for the share saved, "???" when nothing was saved or the sizes make no sense.
void format_ratio(int32_t packed_size, int32_t normal_size, char out[MEMBER_RATIO_TEXT_SIZE]);
// The DOS packed date (UTC) of a time in seconds since 1970; a time before 1980, which DOS
// dates cannot hold, gives 1980-01-01.
uint16_t dos_date_of_unix_time(uint32_t seconds);
// The DOS packed time of day (UTC) of the same; 0 for a time before 1980.
uint16_t dos_time_of_unix_time(uint32_t seconds);
// Puts the name of method `code` from `names` (those past its end as "m" and the number)
// into the member.
void set_member_method(ArchiveMember& member, uint32_t code, const char* const* names,
                       uint32_t name_count);
ArchiveEntry make_member_row(const ArchiveMember& member);
