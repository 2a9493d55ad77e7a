#include "verbs/verb_arguments.h"

#include <gtest/gtest.h>

namespace {

TEST(VerbArguments, DiskIdsAreOneToFourLettersOrDigitsInUpperCase) {
    EXPECT_EQ(catalogue_disk_id("t001"), "T001");
    EXPECT_EQ(catalogue_disk_id("a"), "A");
    EXPECT_EQ(catalogue_disk_id("Zz99"), "ZZ99");
    // "ó1" is short enough but its first letter is not ASCII; a trailing newline is refused, not
    // trimmed.
    for (const char* refused : {"", "T0001", "T-1", "A B", "ó1", "T1\n"}) {
        EXPECT_EQ(catalogue_disk_id(refused), std::nullopt) << refused;
    }
}

TEST(VerbArguments, TheLastRunOfDigitsCountsUpAndFourDigitsFullGoOnIntoTheLetters) {
    struct Case {
        const char* id;
        std::optional<std::string> next;
    };
    const Case cases[] = {
        {"T001", "T002"}, {"T009", "T010"}, {"T099", "T100"}, {"A9", "A10"},    {"A9B", "A10B"},
        {"1A1", "1A2"},   {"99", "100"},    {"999", "1000"},  {"T999", "TA00"}, {"TA99", "TAA0"},
        {"TAA9", "TAAA"}, {"TAAZ", "TAB0"}, {"TAZZ", "TB00"}, {"TZZZ", "U000"}, {"9999", "A000"},
        {"A99B", "AA0B"}, {"ABCD", "ABCE"}, {"X", "Y"},       {"ZZZZ", {}},     {"Z", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(next_disk_id(c.id), c.next) << c.id;
    }
}

TEST(VerbArguments, OneBatchCountsPastTheDigitsThroughAHundredThousandIdsEachLargerThanTheLast) {
    std::optional<std::string> id = "T001";
    for (int counted = 1; counted < 100000; ++counted) {
        std::optional<std::string> next = next_disk_id(*id);
        ASSERT_TRUE(next) << "after " << *id << ", ID number " << counted;
        ASSERT_EQ(catalogue_disk_id(*next), next) << *next;
        ASSERT_GT(*next, *id);
        id = next;
    }
}

TEST(VerbArguments, TextsKeepPolishLettersAndRefuseWhatTheCodePageCannotHold) {
    // The internal code page has the Polish letters where DHN keeps them (0x80 on).
    EXPECT_EQ(internal_argument("Ąą and Żż", "the comment", 54), "\x80\x89 and \x87\x90");
    EXPECT_EQ(internal_argument("plain ASCII", "the comment", 54), "plain ASCII");
    EXPECT_EQ(internal_argument("", "the comment", 54), "");
    testing::internal::CaptureStderr();
    EXPECT_EQ(internal_argument("café", "the comment", 54), std::nullopt);
    std::string refused = testing::internal::GetCapturedStderr();
    EXPECT_NE(refused.find("the comment holds 'é' (U+00E9)"), std::string::npos) << refused;
    testing::internal::CaptureStderr();
    EXPECT_EQ(internal_argument("tab\there", "the keyword", 54), std::nullopt);
    refused = testing::internal::GetCapturedStderr();
    EXPECT_NE(refused.find("the keyword holds U+0009"), std::string::npos) << refused;
    testing::internal::CaptureStderr();
    // One character over the limit of 54.
    EXPECT_EQ(internal_argument(std::string(55, 'x'), "the comment", 54), std::nullopt);
    refused = testing::internal::GetCapturedStderr();
    EXPECT_NE(refused.find("55 characters; the catalogue keeps at most 54"), std::string::npos)
        << refused;
}

} // namespace
