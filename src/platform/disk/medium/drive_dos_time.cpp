#include "platform/disk/medium/drive_dos_time.h"

DosStamp dos_stamp(std::time_t moment) {
    std::tm local{};
    if (!localtime_r(&moment, &local) || local.tm_year < 80) {
        return {static_cast<uint16_t>((1 << 5) | 1), 0}; // 1980-01-01 00:00
    }
    if (local.tm_year > 207) {
        return {static_cast<uint16_t>((127 << 9) | (12 << 5) | 31),
                static_cast<uint16_t>((23 << 11) | (59 << 5) | 29)};
    }
    auto date = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                      local.tm_mday);
    auto time =
        static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    return {date, time};
}
