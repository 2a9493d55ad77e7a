#include "maint/key_order.h"

#include <gtest/gtest.h>

namespace {

int sign(int value) {
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

struct KeyCase {
    const char* a;
    const char* b;
    int expected; // the sign of compare_keys(a, b)
};

// Neighbours of the order 1, 2, 10, 0012, A, AB, A2, A10, B, and the other rules.
constexpr KeyCase KEY_CASES[] = {
    {"1", "2", -1},    {"2", "10", -1},   {"10", "0012", -1}, {"0012", "12", 0},
    {"0012", "A", -1}, {"A", "AB", -1},   {"AB", "A2", -1},   {"A2", "A10", -1},
    {"A10", "B", -1},  {"9", "10", -1},   {"10", "0", -1},    {"1", "0", -1},
    {"0", "A", -1},    {"000A", "A", -1}, {"1A", "1B", 0},    {"AB12", "ab12", -1},
    {"A1", "A10", -1}, {"", "A", -1},     {"", "", 0},        {"ZZZZ", "ZZZZ", 0},
    {"\x8B", "Z", 1}, // bytes above 127 come after the letters
};

TEST(CompareKeysTest, OrdersNumbersByValueFirstThenTextWithNumbersAfterTheCommonStart) {
    for (const KeyCase& c : KEY_CASES) {
        EXPECT_EQ(sign(compare_keys(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(sign(compare_keys(c.b, c.a)), -c.expected) << c.b << " vs " << c.a;
    }
}

} // namespace
