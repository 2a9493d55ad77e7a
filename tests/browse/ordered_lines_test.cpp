#include "browse/ordered_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr uint32_t RECORD_SIZE = 8;
constexpr uint32_t LINE_ROOM = 32;

// Records numbered in their first four bytes; every third one has no line, and one that
// comes with another number says so.
int number_line(const uint8_t* record, uint32_t given, char* line) {
    uint32_t number = 0;
    std::memcpy(&number, record, sizeof number);
    if (number != given) {
        return std::snprintf(line, LINE_ROOM, "record %u came as %u\r\n", number, given);
    }
    if (number % 3 == 2) {
        return 0;
    }
    return std::snprintf(line, LINE_ROOM, "record %u\r\n", number);
}

std::string expected_text(uint32_t records) {
    std::string text;
    char line[LINE_ROOM];
    for (uint32_t number = 0; number < records; ++number) {
        uint8_t record[RECORD_SIZE] = {};
        std::memcpy(record, &number, sizeof number);
        text.append(line, static_cast<size_t>(number_line(record, number, line)));
    }
    return text;
}

// Fills chunks as a file read would, the last one short.
void feed(OrderedLines& lines, uint32_t records) {
    for (uint32_t first = 0; first < records; first += LINE_CHUNK_RECORDS) {
        // With 23 chunks and 17 records the last count is 17; with 0 records the loop is skipped
        // and finish runs with nothing fed.
        uint32_t count = std::min(LINE_CHUNK_RECORDS, records - first);
        uint8_t* room = ordered_lines_room(lines);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t number = first + i;
            std::memset(room + i * RECORD_SIZE, 0, RECORD_SIZE);
            std::memcpy(room + i * RECORD_SIZE, &number, sizeof number);
        }
        ordered_lines_filled(lines, count);
    }
}

// The records filled into the chunks, or formatted where they lie in memory.
TEST(OrderedLines, TextComesInTheRecordsOrderWhateverTheChunking) {
    for (uint32_t records :
         {0u, 1u, LINE_CHUNK_RECORDS - 1, LINE_CHUNK_RECORDS, LINE_CHUNK_RECORDS * 23 + 17}) {
        std::vector<uint8_t> lying(size_t{records} * RECORD_SIZE, 0);
        for (uint32_t number = 0; number < records; ++number) {
            std::memcpy(lying.data() + size_t{number} * RECORD_SIZE, &number, sizeof number);
        }
        for (bool in_memory : {false, true}) {
            std::string text;
            {
                OrderedLines lines(
                    RECORD_SIZE, LINE_ROOM, number_line,
                    [&](const char* piece, uint32_t length) { text.append(piece, length); });
                if (in_memory) {
                    ordered_lines_from_memory(lines, lying.data(), records);
                } else {
                    feed(lines, records);
                    ordered_lines_finish(lines);
                }
            }
            EXPECT_EQ(text, expected_text(records))
                << records << " records" << (in_memory ? " in memory" : "");
        }
    }
}

TEST(OrderedLines, AFailingSinkEndsTheRunAndLeavesNothingRunning) {
    int pieces = 0;
    auto failing = [&](const char*, uint32_t) {
        if (++pieces == 2) {
            throw std::runtime_error("disk full");
        }
    };
    // Feeding and finishing both stand inside the block, since the sink's exception may surface
    // from either. With 40 chunks much work is still to come when the second piece fails.
    EXPECT_THROW(
        {
            OrderedLines lines(RECORD_SIZE, LINE_ROOM, number_line, failing);
            feed(lines, LINE_CHUNK_RECORDS * 40);
            ordered_lines_finish(lines);
        },
        std::runtime_error);
    EXPECT_EQ(pieces, 2) << "nothing is passed on after the failure";
}

} // namespace
