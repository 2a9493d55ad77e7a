/*
 * Tables of inputs with expected answers pin down a keyword search in comments and a filename
 * pattern match, and a single string checks upper-casing in place. The two table tests loop over
 * their rows and print the failing row's strings, so a new rule is covered by adding a row. Bytes
 * above 0x7F are written as hex escapes, because the functions have to compare and keep them
 * unchanged.
 */
#include "browse/match.h"
#include "platform/base/ascii_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CommentCase {
    const char* comment;
    const char* keyword; // as the lists pass it: already in upper case
    bool expected;
};

TEST(CommentContains, FindsTheKeywordAnywhereWhateverTheCase) {
    const CommentCase cases[] = {
        {"MS-DOS 5.0 tools", "DOS", true},
        {"Dosshell", "DOS", true},
        {"D O S", "DOS", false},
        {"games and utilities", "UTIL", true},
        {"games", "GAMES ", false}, // the blank of the keyword counts
        {"old games ", "GAMES ", true},
        {"anything", "", true}, // an empty keyword is in every comment
        {"", "A", false},
        {"\x86wiczenia", "\x86WICZENIA", true}, // Polish letters stay as they are
        {"\x86wiczenia", "WICZENIA", true},
        {"za\x8f\x8f", "ZA\x8F", true},
        {"\xa0\xa1", "\xa0", true},
        {"54 characters long comment of a disk ending with keyEND", "KEYEND", true},
        {"Mixed Case comment", "CASE", true},
    };
    for (const CommentCase& c : cases) {
        EXPECT_EQ(comment_contains(c.comment, c.keyword), c.expected)
            << "comment \"" << c.comment << "\" keyword \"" << c.keyword << "\"";
    }
}

struct PatternCase {
    const char* name;
    const char* pattern;
    bool expected;
};

TEST(NameMatchesPattern, FollowsThePartRules) {
    const PatternCase cases[] = {
        {"COMMAND.COM", "*", true},
        {"COMMAND.COM", "*.*", true},
        {"README", "*.*", true},
        {"COMMAND.COM", "", true},
        {"README", "", true},
        {"COMMAND.COM", "C?MMAND", true},
        {"COMMAND.COM", "COMMAND.C", true},
        {"COMMAND.C", "COMMAND.C", true},
        {"COMMAND.COM", "COMMAND.COMX", false},
        {"NOTES.TXT", "*A.TXT", true},
        {"NOTES.DOC", "*A.TXT", false},
        {"README.TXT", ".TXT", true},
        {"README.TXTX", ".TXT", true},
        {"README.DOC", ".TXT", false},
        {"README", ".TXT", false},
        {"COMMAND.COM", "CO", true},
        {"CONFIG.SYS", "CO", true},
        {"AUTOEXEC.BAT", "CO", false},
        {"AUTOEXEC.BAT", "*.BAT", true},
        {"AUTOEXEC.BATX", "*.BAT", true},
        {"AUTOEXEC.BA", "*.BAT", false},
        {"AB.X", "??", true},
        {"A.X", "??", false},
        {"ABC", "??", true},
        {"ABC.TXT", "A*.*", true},
        {"BAC.TXT", "A*.*", false},
        {"README.ME", "READ.", true},
        {"READ", "READ.", true},
        {"REA.ME", "READ.", false},
        {"COMMAND.COM", "command.com", true}, // pattern letters compare in upper case
        {"A", "?", true},
        {"A", "??", false},
        {"A.B", "?.?", true},
        {"A.", "?.?", false},
        {"A", "A.", true}, // an empty pattern extension matches every extension
        {"A", "A.*", true},
        {"A", "A.?", false}, // "?" needs a character
        {"ZA\x8F.TXT", "ZA?.TXT", true},
        {"ZA\x8F.TXT", "ZA\x8F.*", true},
        {"ABCDEFGH.TXT", "ABCDEFGHI", false},
        {"ABCDEFGH.TXT", "ABCDEFGH", true},
        {"ABCDEFGH.TXT", "????????.???", true},
        {"A B.TXT", "A?B", true},
        {"FILE.TXT", "   ", false}, // blanks are characters like any other
    };
    for (const PatternCase& c : cases) {
        EXPECT_EQ(name_matches_pattern(c.name, c.pattern), c.expected)
            << "name " << c.name << " pattern \"" << c.pattern << "\"";
    }
}

TEST(ToUpperAscii, ChangesOnlyAsciiLetters) {
    // An array rather than a pointer to the literal, because the function writes into its
    // argument. The three high bytes must survive, or Polish letters in records would turn into
    // other characters.
    char text[] = "abz AZ 09 \x86\xa0\x91";
    to_upper_ascii(text);
    EXPECT_EQ(std::string(text), "ABZ AZ 09 \x86\xa0\x91");
}

} // namespace
