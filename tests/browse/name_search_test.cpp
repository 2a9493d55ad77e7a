#include "browse/name_search.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* text;
    const char* probe; // as typed: folded by the test
    bool expected;
};

TEST(FoldedContains, FindsAPartOfANameInAnyLetterCaseAlsoOutsideAscii) {
    const TextCase cases[] = {
        {"MYDOCU~1.TEX", "docu", true},
        {"My Document.tex", "MY DOC", true},
        {"GPL.TXT", "gpl", true},
        {"COPYING", "gpl", false},
        {"README", "", true},
        {"RE", "README", false},
        {"Żółw.txt", "ŻÓŁW", true}, // Polish letters fold both ways
        {"ŻÓŁW.TXT", "żółw", true},
        {"Straße", "STRASSE", false}, // no letter becomes two
        {"ÄRGER.DOC", "ärger", true},
        {"Über alles", "ÜBER", true},
        {"Ελληνικά", "ΕΛΛΗΝΙΚΆ", false}, // accented capitals lie outside the folded range
        {"ΑΒΓ", "αβγ", true},
        {"Привет", "ПРИВЕТ", true},
        {"日本語のファイル", "ファイル", true},
        {"日本語のファイル", "ふぁいる", false},
        {"×", "÷", false}, // the multiplication sign is no capital of the division sign
        {"aaab", "aab", true},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(folded_contains(c.text, fold_case(c.probe)), c.expected)
            << c.text << " / " << c.probe;
    }
}

TEST(GlobMatches, StarsAndQuestionMarksAnywhereOnTheWholeName) {
    const TextCase cases[] = {
        {"GPL.TXT", "*gpl*", true},
        {"LICENSE.GPL", "*gpl*", true},
        {"LICENSE.GPL", "*gpl", true},
        {"LICENSE.GPL", "gpl*", false},
        {"README", "*.*", false}, // unlike the Find files rule, a dot must be there
        {"README.", "*.*", true},
        {"SETUP.EXE", "s?tup.exe", true},
        {"SETUP.EXE", "s?tup.ex", false},
        {"SETUP.EXE", "setup.exe?", false},
        {"", "*", true},
        {"", "?", false},
        {"abc", "***", true},
        {"abcabcabd", "*abd", true},
        {"abcabcabd", "*abc", false},
        {"mississippi", "m*iss*ppi", true},
        {"mississippi", "m*iss*ppix", false},
        {"Zażółć gęślą jaźń.txt", "za????", false},
        {"Zażółć gęślą jaźń.txt", "ZA????*JAŹŃ.TXT", true},
        {"日本語.txt", "???.txt", true}, // one ? is one character, however many bytes
        {"日本語.txt", "??.txt", false},
        {"日本語.txt", "*語*", true},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(glob_matches(c.text, fold_case(c.probe)), c.expected)
            << c.text << " / " << c.probe;
    }
}

TEST(GlobMatches, ALongNameBeyondTheStackIsFoldedWhole) {
    std::string name(2000, 'x');
    name += "TAIL";
    EXPECT_TRUE(glob_matches(name, "*tail"));
    EXPECT_TRUE(folded_contains(name, "xtail"));
    EXPECT_FALSE(glob_matches(name, "*tailx"));
}

TEST(DosPatternWarning, IsGivenOnlyWhenCharactersAfterAStarAreIgnored) {
    const std::pair<const char*, bool> cases[] = {
        {"*GPL*", true},  {"*general*", true}, {"*A.TXT", true}, {"A.*X", true},
        {"*.ZIP", false}, {"A*.*", false},     {"*", false},     {"COMMAND.C", false},
        {"READ.", false}, {"*.", false},       {"", false},      {"?*", false},
    };
    for (const auto& [pattern, expected] : cases) {
        EXPECT_EQ(dos_pattern_ignores_characters(pattern), expected) << pattern;
    }
}

} // namespace
