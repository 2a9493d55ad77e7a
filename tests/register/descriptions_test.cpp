/*
 * Pins down how a list of file descriptions is read and used, on texts held in memory with no disk
 * or catalogue behind them. Raw bytes go through the parser into name and text pairs, which the
 * two lookups then search by short or long name. Separate tests cover picking a disk's one-line
 * description, shortening a text to a limit, and converting UTF-8 to the internal code page. The
 * tests share no state, so they can run in any order.
 */
#include "register/descriptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Joins each pair as name|text, so one comparison checks names, texts, order and count, and a
// mismatch prints readably.
std::vector<std::string> pictures(const std::vector<FileDescription>& descriptions) {
    std::vector<std::string> texts;
    for (const FileDescription& description : descriptions) {
        texts.push_back(description.name + "|" + description.text);
    }
    return texts;
}

TEST(Descriptions, LinesGiveANameAndItsDescription) {
    // The literals are split after \xC2 and \x1A because a hex escape takes in every hex digit
    // that follows, and the next letters, b and A, are hex digits.
    const std::string file = "GAME.EXE The best game\r\n"
                             "\"Long Name.txt\" quoted because of the blank\r\n"
                             "readme.txt   read this first   \r\n"
                             "\r\n"
                             "NOTEXT.DAT\r\n"
                             "  EXTRA.COM with data of another program\x04\xC2"
                             "binary\x01stuff\r\n"
                             "TABS.TXT\tone\ttab\r\n"
                             "\"UNCLOSED a line cut short\r\n"
                             "UNIX.TXT lines ending in LF only\n"
                             "LAST.TXT no line end\x1A"
                             "AFTER.EOF never read";
    // Seven entries remain: the blank line, the name without text, the unclosed quote and whatever
    // follows the 0x1A byte give none. EXTRA.COM's text stops at its first control byte, 0x04,
    // while a tab inside a text becomes a blank.
    EXPECT_EQ(pictures(parse_descriptions(file)), (std::vector<std::string>{
                                                      "GAME.EXE|The best game",
                                                      "Long Name.txt|quoted because of the blank",
                                                      "readme.txt|read this first",
                                                      "EXTRA.COM|with data of another program",
                                                      "TABS.TXT|one tab",
                                                      "UNIX.TXT|lines ending in LF only",
                                                      "LAST.TXT|no line end",
                                                  }));
}

TEST(Descriptions, ANameIsFoundWithoutRegardToCaseAndTheLastLineWins) {
    std::vector<FileDescription> descriptions =
        parse_descriptions("readme.txt first\r\nGAME.EXE game\r\nREADME.TXT second\r\n");
    // ASSERT ends the test on a null result, before the next line dereferences it.
    ASSERT_NE(description_of(descriptions, "README.TXT"), nullptr);
    EXPECT_EQ(description_of(descriptions, "README.TXT")->text, "second");
    EXPECT_EQ(description_of(descriptions, "game.exe")->text, "game");
    // The whole name must match, extension included.
    EXPECT_EQ(description_of(descriptions, "GAME"), nullptr);
}

TEST(Descriptions, TheDiskDescriptionIsTheFirstLineWithText) {
    EXPECT_EQ(first_description_line("\r\n   \r\n  Super Game v1.2 (1994)  \r\nline two\r\n"),
              "Super Game v1.2 (1994)");
    // Lines of blanks and tabs count as empty, and text behind 0x1A is not seen.
    EXPECT_EQ(first_description_line("\r\n \t \r\n\x1A hidden"), "");
    EXPECT_EQ(first_description_line(""), "");
}

struct CutCase {
    const char* text;
    size_t limit;
    const char* expected;
};

TEST(Descriptions, LongTextsAreCutAtAWordWhereOneEndsNear) {
    // A cut may step back to a blank only so far: limit 14 falls back to 9 characters, but limit
    // 20 does not fall back to the blank at index 1 and cuts mid-word. In the last case the blank
    // at index 39 is used, since a cut at 41 would leave a stray "f".
    const CutCase cases[] = {
        {"short", 10, "short"},
        {"exactly ten", 11, "exactly ten"},
        {"the first words fit", 15, "the first words"},               // a blank right at the limit
        {"the first words fit", 14, "the first"},                     // "words" would not fit whole
        {"abcdefghijklmnopqrstuvwxyz", 10, "abcdefghij"},             // no word end at all
        {"a abcdefghijklmnopqrstuvwxyz", 20, "a abcdefghijklmnopqr"}, // the end is too far back
        {"0123456789012345678901234567890123 word fits just", 41,
         "0123456789012345678901234567890123 word"},
    };
    for (const CutCase& c : cases) {
        EXPECT_EQ(cut_at_word(c.text, c.limit), c.expected) << c.text << " at " << c.limit;
        EXPECT_LE(cut_at_word(c.text, c.limit).size(), c.limit);
    }
}

} // namespace

namespace {

TEST(DescriptionText, CutsCountCharactersOfTheInternalCodePageNotBytesOfUtf8) {
    // 41 letters, each two bytes of UTF-8: they fit the record whole.
    std::string polish;
    for (int i = 0; i < 41; ++i) {
        polish += "\xC4\x85"; // ą
    }
    std::string out;
    char32_t refused = 0;
    ASSERT_TRUE(description_to_internal(polish, 41, out, refused));
    EXPECT_EQ(out, std::string(41, '\x89'));
    // Now 46 characters; the blank sits right at the limit of 41, so the letters survive whole.
    ASSERT_TRUE(description_to_internal(polish + " more", 41, out, refused));
    EXPECT_EQ(out, std::string(41, '\x89'));
    // A character the code page lacks fails the conversion and is handed back as its code point.
    EXPECT_FALSE(description_to_internal("na\xC3\xAFve", 41, out, refused));
    EXPECT_EQ(refused, U'\u00EF');
}

TEST(DescriptionText, ALongNameIsMatchedAsUtf8OrAsTheCodePageDosWroteItIn) {
    // The second name starts with the single byte 0x9A, Ü in DOS code pages, yet is looked up
    // below by its UTF-8 form, C3 9C.
    std::vector<FileDescription> descriptions = parse_descriptions("\"Read Me.txt\" plain\r\n\"\x9A"
                                                                   "bersicht.txt\" from DOS\r\n");
    ASSERT_NE(description_of_long_name(descriptions, "read me.TXT"), nullptr);
    EXPECT_EQ(description_of_long_name(descriptions, "read me.TXT")->text, "plain");
    ASSERT_NE(description_of_long_name(descriptions, "\xC3\x9C"
                                                     "bersicht.txt"),
              nullptr);
    EXPECT_EQ(description_of_long_name(descriptions, "\xC3\x9C"
                                                     "bersicht.txt")
                  ->text,
              "from DOS");
    EXPECT_EQ(description_of_long_name(descriptions, "Other.txt"), nullptr);
}

} // namespace
