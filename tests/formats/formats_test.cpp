/*
 * Checks the fixed-width texts for capacities, file names, dates and row numbers against tables of
 * inputs and results. Each buffer holds just the longest text and its closing zero, 9, 13, 9 and
 * 10 bytes, and the comparison includes the padding.
 */
#include "formats/formats.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Packs a date the DOS way: years since 1980 from bit 9, month from bit 5, day below. 9 April 1991
// is 11 * 512 + 4 * 32 + 9 = 5769. The year has seven bits, so 2107 is the last that fits.
uint16_t dos_date(int year, int month, int day) {
    return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

TEST(FormatCapacity, KilobytesAndMegabytes) {
    struct Case {
        uint16_t kb;
        const char* expected;
    };
    // From 1000 kB on the value is divided by 1000, not 1024, and cut to four characters without
    // rounding: 20480 is 20.48 and shows as 20.4.
    const Case cases[] = {
        {360, "  360 kB"},   {720, "  720 kB"},   {1200, "  1.2 MB"}, {1440, " 1.44 MB"},
        {2880, " 2.88 MB"},  {1000, "  1.0 MB"},  {1024, " 1.02 MB"}, {64, "  64  kB"},
        {0, "  0   kB"},     {999, "  999 kB"},   {9999, " 9.99 MB"}, {20480, " 20.4 MB"},
        {65535, " 65.5 MB"}, {10000, " 10.0 MB"},
    };
    for (const Case& c : cases) {
        char out[9];
        format_capacity(c.kb, out);
        EXPECT_EQ(std::string(out), c.expected) << c.kb;
    }
}

TEST(FormatDisplayName, BaseThenExtensionFromColumnEight) {
    struct Case {
        const char* name;
        const char* expected;
    };
    // Only A to Z become small letters; a code page byte such as 0x8F passes unchanged. A name
    // ending in a dot keeps it.
    const Case cases[] = {
        {"COMMAND.COM", "command .com"},
        {"A.B", "a       .b"},
        {"README", "readme  "},
        {"ABCDEFGH.TXT", "abcdefgh.txt"},
        {"X.", "x       ."},
        {"ZA\x8F.TXT", "za\x8f     .txt"},
        {"", "        "},
    };
    for (const Case& c : cases) {
        char out[13];
        format_display_name(c.name, out);
        EXPECT_EQ(std::string(out), c.expected) << c.name;
    }
}

TEST(FormatDosDate, MonthDayYearTwoDigitsEach) {
    struct Case {
        uint16_t date;
        const char* expected;
    };
    const Case cases[] = {
        {dos_date(1991, 4, 9), "04-09-91"},
        {dos_date(1980, 1, 1), "01-01-80"},
        {dos_date(2000, 12, 31), "12-31-00"},
        {dos_date(2107, 12, 31), "12-31-07"},
        {0, "00-00-80"}, // nothing is validated
        {static_cast<uint16_t>((11 << 9) | (15 << 5) | 0), "15-00-91"},
    };
    for (const Case& c : cases) {
        char out[9];
        format_dos_date(c.date, out);
        EXPECT_EQ(std::string(out), c.expected);
    }
}

TEST(FormatRowNumber, NineDigitsAtMost) {
    char out[10];
    format_row_number(362496, out);
    EXPECT_EQ(std::string(out), "362496");
    format_row_number(0, out);
    EXPECT_EQ(std::string(out), "0");
    // Ten digits would overrun the buffer, so larger numbers show as 999999999.
    format_row_number(4000000000u, out);
    EXPECT_EQ(std::string(out), "999999999");
}

} // namespace
