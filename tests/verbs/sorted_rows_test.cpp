#include "verbs/sorted_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

struct Row {
    std::string key;
    std::string text;
};

std::vector<std::string> sorted(std::vector<Row> rows, KeyOrder order, size_t budget) {
    RowSort sort;
    sort.order = order;
    sort.budget = budget;
    for (const Row& row : rows) {
        row_sort_add(sort, row.key, row.text);
    }
    std::vector<std::string> out;
    row_sort_finish(sort, [&](std::string_view text) { out.emplace_back(text); });
    return out;
}

// Rows with few distinct keys, so that many are equal, and texts that say where each came.
std::vector<Row> random_rows(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Row> rows;
    for (size_t i = 0; i < count; ++i) {
        std::string key(1 + random() % 3, 'a');
        for (char& c : key) {
            c = static_cast<char>('a' + random() % 4);
        }
        rows.push_back({key, key + "#" + std::to_string(i) + std::string(random() % 50, '.')});
    }
    return rows;
}

std::vector<std::string> stable_expectation(std::vector<Row> rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.key < b.key; });
    std::vector<std::string> texts;
    for (const Row& row : rows) {
        texts.push_back(row.text);
    }
    return texts;
}

TEST(RowSort, InMemoryAndThroughManyRunsGivesTheStableOrder) {
    std::vector<Row> rows = random_rows(20000, 7);
    std::vector<std::string> expected = stable_expectation(rows);
    // One run; a few; dozens; a run for each row (of fewer rows: each run is read back
    // through a buffer of its own).
    for (size_t budget : {size_t{64} << 20, size_t{200000}, size_t{4096}, size_t{1}}) {
        if (budget == 1) {
            std::vector<Row> few(rows.begin(), rows.begin() + 300);
            EXPECT_EQ(sorted(few, KeyOrder::BYTES, budget), stable_expectation(few));
            continue;
        }
        EXPECT_EQ(sorted(rows, KeyOrder::BYTES, budget), expected) << "budget " << budget;
    }
}

TEST(RowSort, ARowLargerThanTheMergeBufferComesBackWhole) {
    std::vector<Row> rows{{"b", std::string(ROW_SORT_READ_BUFFER * 3, 'B')},
                          {"a", "small"},
                          {"c", std::string(ROW_SORT_READ_BUFFER + 7, 'C')},
                          {"a", "second"}};
    std::vector<std::string> out = sorted(rows, KeyOrder::BYTES, 16);
    EXPECT_EQ(out, stable_expectation(rows));
}

TEST(RowSort, DiskIdsGoInTheOrderOfTheCatalogueSort) {
    std::vector<Row> rows{{std::string("T10\0", 4), "T10"}, {std::string("T9\0", 3), "T9"},
                          {std::string("10\0", 3), "10"},   {std::string("2\0", 2), "2"},
                          {std::string("ABC\0", 4), "ABC"}, {std::string("T9\0", 3), "T9 again"}};
    for (size_t budget : {size_t{1} << 20, size_t{20}}) {
        EXPECT_EQ(sorted(rows, KeyOrder::DISK_IDS, budget),
                  (std::vector<std::string>{"2", "10", "ABC", "T9", "T9 again", "T10"}))
            << budget;
    }
}

TEST(RowSort, NothingAddedGivesNothing) {
    EXPECT_TRUE(sorted({}, KeyOrder::BYTES, 16).empty());
}

} // namespace
