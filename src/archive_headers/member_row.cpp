#include "archive_headers/member_row.h"

#include "formats/formats.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int64_t PERCENT = 100;

// Ten digits, or a minus and nine, only come from damaged headers; in kilobytes they
// still fit the column.
void format_size(int32_t size, char out[MEMBER_SIZE_TEXT_SIZE]) {
    constexpr int32_t LARGEST_SHOWN = 999999999;
    constexpr int32_t SMALLEST_SHOWN = -99999999;
    constexpr int32_t KILOBYTE = 1024;
    if (size > LARGEST_SHOWN || size < SMALLEST_SHOWN) {
        std::snprintf(out, MEMBER_SIZE_TEXT_SIZE, "%ldk", static_cast<long>(size / KILOBYTE));
    } else {
        std::snprintf(out, MEMBER_SIZE_TEXT_SIZE, "%ld", static_cast<long>(size));
    }
}

} // namespace

void format_ratio(int32_t packed_size, int32_t normal_size, char out[MEMBER_RATIO_TEXT_SIZE]) {
    // Wide arithmetic: a packed size above 21 MB times 100 does not fit 32 bits.
    int64_t normal = normal_size == 0 ? 1 : normal_size;
    int64_t saved = PERCENT - int64_t{packed_size} * PERCENT / normal;
    if (saved >= 0 && saved < PERCENT) {
        std::snprintf(out, MEMBER_RATIO_TEXT_SIZE, "%d%%", static_cast<int>(saved));
    } else {
        std::memcpy(out, "???", MEMBER_RATIO_TEXT_SIZE);
    }
}

uint16_t dos_date_of_unix_time(uint32_t seconds) {
    constexpr int64_t SECONDS_PER_DAY = 86400;
    constexpr int DOS_FIRST_YEAR = 1980;
    // Days since 1970 to a civil date, counted in 400-year eras from 0000-03-01.
    int64_t days = seconds / SECONDS_PER_DAY + 719468;
    int64_t era = days / 146097;
    int64_t day_of_era = days - era * 146097;
    int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    int64_t month_index = (5 * day_of_year + 2) / 153;
    int day = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
    int month = static_cast<int>(month_index < 10 ? month_index + 3 : month_index - 9);
    int year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
    if (year < DOS_FIRST_YEAR) {
        return static_cast<uint16_t>((1 << 5) | 1);
    }
    return static_cast<uint16_t>(((year - DOS_FIRST_YEAR) << 9) | (month << 5) | day);
}

uint16_t dos_time_of_unix_time(uint32_t seconds) {
    constexpr uint32_t SECONDS_TO_1980 = 315532800;
    constexpr uint32_t SECONDS_PER_MINUTE = 60;
    constexpr uint32_t SECONDS_PER_HOUR = 3600;
    constexpr uint32_t SECONDS_PER_DAY = 86400;
    if (seconds < SECONDS_TO_1980) {
        return 0;
    }
    uint32_t of_day = seconds % SECONDS_PER_DAY;
    uint32_t hours = of_day / SECONDS_PER_HOUR;
    uint32_t minutes = of_day % SECONDS_PER_HOUR / SECONDS_PER_MINUTE;
    // DOS keeps the seconds in steps of two.
    uint32_t halves = of_day % SECONDS_PER_MINUTE / 2;
    return static_cast<uint16_t>((hours << 11) | (minutes << 5) | halves);
}

void set_member_method(ArchiveMember& member, uint32_t code, const char* const* names,
                       uint32_t name_count) {
    if (code < name_count && names[code] != nullptr) {
        std::snprintf(member.method, MEMBER_METHOD_SIZE, "%s", names[code]);
    } else {
        std::snprintf(member.method, MEMBER_METHOD_SIZE, "m%u", static_cast<unsigned>(code));
    }
}

ArchiveEntry make_member_row(const ArchiveMember& member) {
    ArchiveEntry row{};
    format_display_name(member_short_name(member.name).c_str(), row.name);
    format_size(member.packed_size, row.packed_size_text);
    format_size(member.normal_size, row.normal_size_text);
    format_dos_date(member.date, row.date_text);
    format_ratio(member.packed_size, member.normal_size, row.ratio_text);
    return row;
}
