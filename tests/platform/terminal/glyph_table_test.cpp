/*
 * Checks the tables that join screen bytes, UTF-8 glyphs and the internal code page, in both
 * directions. The glyph tests ask screen_glyph for the text of a byte on a page, and code_points
 * judges whether that text is one well-formed character. polish_letter_byte then has to lead a
 * Polish glyph back to the byte it came from. The internal code page tests go from code point to
 * byte and from whole text to whole text, with next_utf8_character closing the circle. The tests
 * share no state, so their order does not matter.
 */
#include "platform/terminal/cp437_utf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>

namespace {

// Number of code points in a UTF-8 text, or -1 when it is not well formed.
int code_points(const char* text) {
    int count = 0;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p;) {
        // The leading bits of the first byte give the length: 0xC5 >> 5 is 6, so two bytes, and
        // 0xE2 >> 4 is 14, so three. A continuation byte such as 0x80 matches none of the patterns
        // and gives 0.
        int length = *p < 0x80         ? 1
                     : (*p >> 5) == 6  ? 2
                     : (*p >> 4) == 14 ? 3
                     : (*p >> 3) == 30 ? 4
                                       : 0;
        if (length == 0) {
            return -1;
        }
        for (int i = 1; i < length; ++i) {
            // A text cut short is caught here too: its terminating zero fails the test, so nothing
            // after the end is read.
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
            // An empty glyph would count 0 and fail, so even byte 0 needs something to draw.
            EXPECT_EQ(code_points(screen_glyph(static_cast<uint8_t>(byte), page)), 1)
                << "byte " << byte << " page " << page;
        }
    }
}

TEST(GlyphTable, CodePage437GlyphsAreDistinct) {
    // Only the blank, the space and the no-break space look alike.
    std::set<std::string> seen;
    for (int byte = 0x01; byte <= 0xFE; ++byte) {
        // insert reports false for a glyph already in the set, so a failure names the second byte
        // of a pair that looks the same.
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
        // The cast makes the message print a number; a uint8_t would be streamed as a raw
        // character.
        EXPECT_STREQ(screen_glyph(c.byte, 0), c.glyph) << "byte " << int(c.byte);
    }
}

TEST(GlyphTable, PolishPositionsFollowTheCodePage) {
    struct Case {
        int code_page;
        uint8_t byte;
        const char* glyph;
    };
    // The same letter sits on different bytes: Ą is 0x80 on page 1, 0x8F on page 2 and 0xA4 on
    // page 3. The reverse holds too, as 0x92 is Æ on page 1 and ł on page 2.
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
            // A byte counts as a Polish letter when its glyph types back to the same byte. Nine
            // letters in two cases make the 18 expected below, and page 0 must give none.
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
    // The length is passed apart from the text. Here é is complete with its two bytes but is no
    // Polish letter.
    EXPECT_EQ(polish_letter_byte("é", 2, 1), -1);
    EXPECT_EQ(polish_letter_byte("ł", 1, 1), -1); // half a letter is none
}

// What the stored texts can hold: code page 437 where the Polish letters left it room.
TEST(InternalCodePage, HoldsTheLettersOfItsTableAndNoOthers) {
    struct Case {
        char32_t code_point;
        int byte; // -1: not held
    };
    // é, ü and ä are refused because their code page 437 bytes 0x82, 0x81 and 0x84 hold Ę, Ć and Ń
    // here, while ö keeps 0x94. Control characters and zero are refused although their values
    // would fit in a byte.
    const Case cases[] = {
        {U'A', 'A'},  {U' ', ' '},  {U'~', '~'},   {U'ß', 0xE1}, {U'Ü', 0x9A}, {U'ö', 0x94},
        {U'Æ', 0x92}, {U'½', 0xAB}, {U'░', 0xB0},  {U'é', -1},   {U'ü', -1},   {U'ä', -1},
        {U'€', -1},   {U'日', -1},  {U'\x7F', -1}, {U'\t', -1},  {0, -1},      {U'☺', -1},
        {U'Ą', 0x80}, {U'Ć', 0x81}, {U'Ę', 0x82},  {U'Ł', 0x83}, {U'Ń', 0x84}, {U'Ó', 0x85},
        {U'Ś', 0x86}, {U'Ż', 0x87}, {U'Ź', 0x88},  {U'ą', 0x89}, {U'ć', 0x8A}, {U'ę', 0x8B},
        {U'ł', 0x8C}, {U'ń', 0x8D}, {U'ó', 0x8E},  {U'ś', 0x8F}, {U'ż', 0x90}, {U'ź', 0x91},
    };
    for (const Case& c : cases) {
        std::optional<uint8_t> byte = internal_code_page_byte(c.code_point);
        // -1 lies outside the range of a byte, so a refused character cannot be mistaken for a
        // held one.
        EXPECT_EQ(byte ? int{*byte} : -1, c.byte) << "U+" << std::hex << uint32_t{c.code_point};
    }
    // Every byte from 0x80 up is one character, which comes back to it; only the ó of code
    // page 437 comes back as the Polish ó, the same character.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        std::string text = internal_to_utf8(std::string(1, static_cast<char>(byte)));
        size_t at = 0;
        char32_t code_point = 0;
        // An assertion that ends the test, since the place and the code point mean nothing when no
        // character was read.
        ASSERT_TRUE(next_utf8_character(text, at, code_point)) << byte;
        EXPECT_EQ(at, text.size()) << byte;
        EXPECT_EQ(internal_code_page_byte(code_point),
                  static_cast<uint8_t>(byte == 0xA2 ? 0x8E : byte))
            << byte;
    }
}

TEST(InternalCodePage, WholeTextsConvertOrNameTheFirstCharacterRefused) {
    struct Case {
        std::string utf8;
        std::string internal; // when converted
        char32_t refused;     // 0: converted
    };
    // "Stra\xE1" and "e" are separate literals because a hex escape swallows every hex digit after
    // it. In "café €" both é and € are refused, and the first one is reported. Malformed UTF-8 is
    // reported as 0xFFFD.
    const Case cases[] = {
        {"Zażółć gęślą jaźń", "Za\x90\x8E\x8C\x8A g\x8B\x8Fl\x89 ja\x91\x8D", 0},
        {"Straße",
         "Stra\xE1"
         "e",
         0},
        {"", "", 0},
        {"café €", "", U'é'},
        {"Übersicht über", "", U'ü'},
        {"a\xC3", "", 0xFFFD},         // cut off
        {"a\xC0\x80", "", 0xFFFD},     // overlong NUL
        {"a\xED\xA0\x80", "", 0xFFFD}, // a surrogate
        {"tab\there", "", U'\t'},
    };
    for (const Case& c : cases) {
        // Starting from "old" shows that a refusal empties the output: neither the old text nor
        // the part already converted may remain.
        std::string out = "old";
        char32_t refused = 0;
        EXPECT_EQ(utf8_to_internal(c.utf8, out, refused), c.refused == 0) << c.utf8;
        EXPECT_EQ(refused, c.refused) << c.utf8;
        EXPECT_EQ(out, c.internal) << c.utf8;
        if (c.refused == 0) {
            EXPECT_EQ(internal_to_utf8(out), c.utf8);
        }
    }
}

} // namespace
