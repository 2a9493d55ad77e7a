/*
 * Translates text between the internal letter codes, which run from 0x80, and the code pages of
 * screen and printer. Both sets of tables are built at compile time from the same letter targets,
 * and the conversions look up each byte in the table the settings select.
 */
#include "platform/terminal/polish_letters.h"
#include "settings/settings.h"
#include "tui/screen.h"

#include <array>

namespace {

// Output targets of the internal letters (DHN order) per code page; page 0 drops the marks.
constexpr uint8_t polish_target(int page, int letter) {
    return page == CODE_PAGE_NONE ? POLISH_LETTER_PLAIN[letter] : POLISH_LETTER_BYTES[page][letter];
}

constexpr std::array<std::array<uint8_t, 256>, 4> make_output_tables() {
    std::array<std::array<uint8_t, 256>, 4> tables{};
    for (int page = 0; page < 4; ++page) {
        for (int byte = 0; byte < 256; ++byte) {
            tables[page][byte] = static_cast<uint8_t>(byte);
        }
        for (int letter = 0; letter < POLISH_LETTER_COUNT; ++letter) {
            tables[page][0x80 + letter] = polish_target(page, letter);
        }
    }
    return tables;
}

// Pages 0 and 1 read bytes as they are; 2 and 3 invert their output table.
constexpr std::array<std::array<uint8_t, 256>, 4> make_input_tables() {
    // Starting from identity leaves bytes that stand for no letter unchanged. If letter 3 goes out
    // as byte t, the output table has t at 0x83 and this one has 0x83 at t.
    std::array<std::array<uint8_t, 256>, 4> tables{};
    for (int page = 0; page < 4; ++page) {
        for (int byte = 0; byte < 256; ++byte) {
            tables[page][byte] = static_cast<uint8_t>(byte);
        }
        if (page >= CODE_PAGE_MAZOVIA) {
            for (int letter = 0; letter < POLISH_LETTER_COUNT; ++letter) {
                tables[page][polish_target(page, letter)] = static_cast<uint8_t>(0x80 + letter);
            }
        }
    }
    return tables;
}

constexpr auto OUTPUT = make_output_tables();
constexpr auto INPUT = make_input_tables();

} // namespace

const uint8_t* output_table(int code_page) {
    // A page outside 0 to 3 falls back to page 0 instead of indexing past the tables.
    return OUTPUT[(code_page >= 0 && code_page < 4) ? code_page : 0].data();
}

const uint8_t* input_table(int code_page) {
    return INPUT[(code_page >= 0 && code_page < 4) ? code_page : 0].data();
}

// Rewrites the text in place, so run it once per text; a second pass would translate codes that
// are already internal.
void to_internal_code(char* text) {
    const uint8_t* table = input_table(settings.screen_code_page);
    for (; *text; ++text) {
        *text = static_cast<char>(table[static_cast<uint8_t>(*text)]);
    }
}

void to_printer_code(char* text) {
    const uint8_t* table = output_table(settings.print_code_page);
    for (; *text; ++text) {
        *text = static_cast<char>(table[static_cast<uint8_t>(*text)]);
    }
}
