#include "platform/terminal/cp437_utf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// Number of code points in a UTF-8 text, or -1 when it is not well formed.
int code_points(const char* text) {
    int count = 0;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p;) {
        int length = *p < 0x80         ? 1
                     : (*p >> 5) == 6  ? 2
                     : (*p >> 4) == 14 ? 3
                     : (*p >> 3) == 30 ? 4
                                       : 0;
        if (length == 0) {
            return -1;
        }
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                return -1;
            }
        }
        p += length;
        ++count;
    }
    return count;
}

TEST(GlyphTable, EveryByteIsOneCharacter) {
    for (int page = 0; page < GLYPH_CODE_PAGES; ++page) {
        for (int byte = 0; byte < 256; ++byte) {
            EXPECT_EQ(code_points(screen_glyph(static_cast<uint8_t>(byte), page)), 1)
                << "byte " << byte << " page " << page;
        }
    }
}

TEST(GlyphTable, CodePage437GlyphsAreDistinct) {
    // Only the blank, the space and the no-break space look alike.
    std::set<std::string> seen;
    for (int byte = 0x01; byte <= 0xFE; ++byte) {
        EXPECT_TRUE(seen.insert(screen_glyph(static_cast<uint8_t>(byte), 0)).second)
            << "byte " << byte;
    }
}

TEST(GlyphTable, SpotChecksOfCodePage437) {
    struct Case {
        uint8_t byte;
        const char* glyph;
    };
    const Case cases[] = {
        {0x00, " "}, {0x01, "☺"}, {0x10, "►"}, {0x11, "◄"}, {0x1E, "▲"}, {0x1F, "▼"}, {0x20, " "},
        {'A', "A"},  {'~', "~"},  {0x7F, "⌂"}, {0x80, "Ç"}, {0x9B, "¢"}, {0xB0, "░"}, {0xB1, "▒"},
        {0xB3, "│"}, {0xB4, "┤"}, {0xB9, "╣"}, {0xBA, "║"}, {0xBB, "╗"}, {0xBC, "╝"}, {0xBF, "┐"},
        {0xC0, "└"}, {0xC3, "├"}, {0xC4, "─"}, {0xC8, "╚"}, {0xC9, "╔"}, {0xCD, "═"}, {0xD9, "┘"},
        {0xDA, "┌"}, {0xDB, "█"}, {0xE0, "α"}, {0xE3, "π"}, {0xFE, "■"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(screen_glyph(c.byte, 0), c.glyph) << "byte " << int(c.byte);
    }
}

TEST(GlyphTable, PolishPositionsFollowTheCodePage) {
    struct Case {
        int code_page;
        uint8_t byte;
        const char* glyph;
    };
    const Case cases[] = {
        {0, 0x80, "Ç"}, {0, 0x83, "â"}, {0, 0x91, "æ"}, {0, 0xA5, "Ñ"}, {1, 0x80, "Ą"},
        {1, 0x83, "Ł"}, {1, 0x88, "Ź"}, {1, 0x91, "ź"}, {1, 0x92, "Æ"}, {1, 0xA5, "Ñ"},
        {2, 0x8F, "Ą"}, {2, 0x86, "ą"}, {2, 0x9C, "Ł"}, {2, 0xA5, "Ń"}, {2, 0x80, "Ç"},
        {2, 0x92, "ł"}, {3, 0xA4, "Ą"}, {3, 0x8D, "Ź"}, {3, 0x86, "ć"}, {3, 0xE3, "Ń"},
        {3, 0xE0, "Ó"}, {3, 0x80, "Ç"}, {3, 0xE1, "ß"}, {3, 0xBD, "Ż"}, {3, 0xC9, "╔"},
        {7, 0x83, "â"}, // an unknown page shows plain code page 437
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(screen_glyph(c.byte, c.code_page), c.glyph)
            << "byte " << int(c.byte) << " page " << c.code_page;
    }
}

TEST(GlyphTable, EachPolishPageShowsEighteenLettersAndTypesThemBack) {
    for (int page = 0; page < GLYPH_CODE_PAGES; ++page) {
        int letters = 0;
        for (int byte = 0; byte < 256; ++byte) {
            const char* glyph = screen_glyph(static_cast<uint8_t>(byte), page);
            int typed = polish_letter_byte(glyph, static_cast<int>(std::strlen(glyph)), page);
            if (typed == byte) {
                ++letters;
            } else if (page > 0) {
                // Every other position keeps its code page 437 glyph.
                EXPECT_STREQ(glyph, screen_glyph(static_cast<uint8_t>(byte), 0))
                    << "byte " << byte << " page " << page;
            }
        }
        EXPECT_EQ(letters, page == 0 ? 0 : 18) << "page " << page;
    }
    EXPECT_EQ(polish_letter_byte("é", 2, 1), -1);
    EXPECT_EQ(polish_letter_byte("ł", 1, 1), -1); // half a letter is none
}

} // namespace
