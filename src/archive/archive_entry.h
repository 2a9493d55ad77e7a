// The rows of an archive listing and the outcomes of reading one: shared by the header
// readers, which fill the rows, and the listing window, which shows them.
#pragma once

#include <cstdint>

// Chosen from the file name, never sniffed from the contents.
enum ArchiveFormat : int16_t {
    ARCHIVE_ZIP = 1,
    ARCHIVE_ARJ = 2,
    ARCHIVE_ARJ_VOLUME = 3, // a continuation volume such as DATA.A01
    ARCHIVE_PAK = 4,
    ARCHIVE_LZH = 5,
    ARCHIVE_ZOO = 6,
};

enum ArchiveError : int16_t {
    ARCHIVE_OK = 0,
    ARCHIVE_NO_MEMORY = 1, // the rows did not fit in memory, or too many members
    ARCHIVE_NOT_ZIP = 2,
    ARCHIVE_DISK_ERROR = 3, // the user has seen the disk error already
    ARCHIVE_NOT_ARJ = 4,
    ARCHIVE_NOT_PAK = 5,
    ARCHIVE_SEEK_FAILED = 6,
    ARCHIVE_NOT_LZH = 7,
    ARCHIVE_NOT_ZOO = 8,
};

// The member that ends a reading with ARCHIVE_NO_MEMORY: 809 members still list.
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
