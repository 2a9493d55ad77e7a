// The rows of an archive listing and the outcomes of reading one: shared by the header
// readers, which fill the rows, and the listing window, which shows them.
#pragma once

#include <cstdint>

// Chosen from the file name, never sniffed from the contents.
enum class ArchiveFormat : int16_t {
    ZIP = 1,
    ARJ = 2,
    ARJ_VOLUME = 3, // a continuation volume such as DATA.A01
    PAK = 4,
    LZH = 5,
    ZOO = 6,
};

enum class ArchiveError : int16_t {
    OK = 0,
    NO_MEMORY = 1, // the rows did not fit in memory, or too many members
    NOT_ZIP = 2,
    DISK_ERROR = 3, // the user has seen the disk error already
    NOT_ARJ = 4,
    NOT_PAK = 5,
    SEEK_FAILED = 6,
    NOT_LZH = 7,
    NOT_ZOO = 8,
};

// The member that ends a reading with ArchiveError::NO_MEMORY: 809 members still list.
constexpr int ARCHIVE_MEMBER_LIMIT = 810;

constexpr int MEMBER_NAME_SIZE = 13;
// Nine columns and the NUL: sizes that a damaged header makes longer are shown in kB.
constexpr int MEMBER_SIZE_TEXT_SIZE = 10;
constexpr int MEMBER_DATE_TEXT_SIZE = 9;
constexpr int MEMBER_RATIO_TEXT_SIZE = 4;

// One member, formatted once when its header is read.
struct ArchiveEntry {
    char name[MEMBER_NAME_SIZE];                  // "readme  .txt": 8+3 columns, lower case
    char packed_size_text[MEMBER_SIZE_TEXT_SIZE]; // signed decimal
    char normal_size_text[MEMBER_SIZE_TEXT_SIZE]; // signed decimal
    char date_text[MEMBER_DATE_TEXT_SIZE];        // "01-31-93"
    char ratio_text[MEMBER_RATIO_TEXT_SIZE];      // "75%", or "???" when nothing was saved
};
