// The JSON rows against nlohmann-json's own output of the same object, cell by cell: every
// byte value, escapes, UTF-8 of several lengths and text that is not UTF-8 at all.
#include "formats/table_output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <vector>

namespace {

constexpr std::array<TableColumn, 3> COLUMNS{{
    {"name", 12, false},
    {"size", 10, true},
    {"folder", 0, false},
}};

std::string ours(const std::string& text, const std::string& number) {
    std::array<std::string_view, COLUMNS.size()> cells{text, number, text};
    std::array<size_t, COLUMNS.size()> sizes{text.size(), number.size(), text.size()};
    std::string out(table_row_room(TableFormat::JSON, COLUMNS, sizes), '\0');
    out.resize(format_table_row(TableFormat::JSON, COLUMNS, cells, out.data()));
    return out;
}

std::string nlohmanns(const std::string& text, uint64_t number) {
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    row["name"] = text;
    row["size"] = number;
    row["folder"] = text;
    return row.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

TEST(TableOutput, JsonRowsAreThoseOfNlohmannJsonForEveryByteAndText) {
    std::vector<std::string> texts;
    for (int byte = 1; byte < 256; ++byte) {
        texts.push_back("a" + std::string(1, static_cast<char>(byte)) + "b");
    }
    const char* const SPECIAL[] = {
        "",
        "plain text, with \"quotes\" and \\back\\slashes\\",
        "\t\r\n\b\f\x01\x1f\x7f",
        "\xc5\xbb\xc3\xb3\xc5\x82w \xe2\x94\x80 \xf0\x9f\x92\xbe", // two, three and four bytes
        "\xff\xfe stray bytes \xc5 cut \xe2\x94",                  // not UTF-8
        "\xed\xa0\x80 a surrogate, \xc0\xaf overlong",
        "ends cut \xf0\x9f\x92",
    };
    texts.insert(texts.end(), std::begin(SPECIAL), std::end(SPECIAL));
    for (const std::string& text : texts) {
        EXPECT_EQ(ours(text, "1474560"), nlohmanns(text, 1474560)) << text;
    }
    EXPECT_EQ(ours("x", "18446744073709551615"), nlohmanns("x", UINT64_MAX));
    EXPECT_EQ(ours("x", "0"), nlohmanns("x", 0));
}

} // namespace
