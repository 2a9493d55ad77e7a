#include "archive_headers/archive_format.h"

#include <cstring>

namespace {

struct NameToFormat {
    const char* text;
    ArchiveFormat format;
};

// Searched in this order; the first text found in the name decides.
constexpr NameToFormat FORMATS_BEFORE_VOLUMES[] = {{".ZIP", ArchiveFormat::ZIP},
                                                   {".ARJ", ArchiveFormat::ARJ}};
constexpr NameToFormat FORMATS_AFTER_VOLUMES[] = {
    {".PAK", ArchiveFormat::PAK}, {".LZH", ArchiveFormat::LZH}, {".ZOO", ArchiveFormat::ZOO}};

// An extension "A" followed by a number other than 0, such as A01.
bool is_arj_volume(const char* name) {
    if (std::strstr(name, ".A") == nullptr) {
        return false;
    }
    const char* digits = std::strchr(name, '.') + 2;
    if (digits[-1] == 0) {
        return false;
    }
    int number = 0;
    for (; *digits >= '0' && *digits <= '9' && number < 1000; ++digits) {
        number = number * 10 + (*digits - '0');
    }
    return number != 0;
}

} // namespace

bool archive_format_of(const char* name, ArchiveFormat& format) {
    for (const NameToFormat& known : FORMATS_BEFORE_VOLUMES) {
        if (std::strstr(name, known.text) != nullptr) {
            format = known.format;
            return true;
        }
    }
    if (is_arj_volume(name)) {
        format = ArchiveFormat::ARJ_VOLUME;
        return true;
    }
    for (const NameToFormat& known : FORMATS_AFTER_VOLUMES) {
        if (std::strstr(name, known.text) != nullptr) {
            format = known.format;
            return true;
        }
    }
    return false;
}
