// DOS packed dates and times: date = (year - 1980) << 9 | month << 5 | day,
// time = hours << 11 | minutes << 5 | seconds / 2.
#pragma once

#include <cstdint>
#include <ctime>

struct DosStamp {
    uint16_t date;
    uint16_t time;
};
// The local time of `moment`, clamped to the years DOS can hold (1980 to 2107).
DosStamp dos_stamp(std::time_t moment);
