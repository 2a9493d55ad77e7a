#include "config/settings.h"
#include "tui/screen.h"

#include <array>

namespace {

// Targets of the 18 Polish letters (internal DHN bytes 0x80-0x91: Ą Ć Ę Ł Ń Ó Ś Ż Ź
// ą ć ę ł ń ó ś ż ź) in each code page.
constexpr uint8_t POLISH_TARGETS[4][18] = {
    {0x41, 0x43, 0x45, 0x4C, 0x4E, 0x4F, 0x53, 0x5A, 0x5A, 0x61, 0x63, 0x65, 0x6C, 0x6E, 0x6F, 0x73,
     0x7A, 0x7A},
    {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F,
     0x90, 0x91},
    {0x8F, 0x95, 0x90, 0x9C, 0xA5, 0xA3, 0x98, 0xA1, 0xA0, 0x86, 0x8D, 0x91, 0x92, 0xA4, 0xA2, 0x9E,
     0xA7, 0xA6},
    {0xA4, 0x8F, 0xA8, 0x9D, 0xE3, 0xE0, 0x97, 0xBD, 0x8D, 0xA5, 0x86, 0xA9, 0x88, 0xE4, 0xA2, 0x98,
     0xBE, 0xAB},
};

constexpr std::array<std::array<uint8_t, 256>, 4> make_output_tables() {
    std::array<std::array<uint8_t, 256>, 4> tables{};
    for (int page = 0; page < 4; ++page) {
        for (int byte = 0; byte < 256; ++byte) {
            tables[page][byte] = static_cast<uint8_t>(byte);
        }
        for (int letter = 0; letter < 18; ++letter) {
            tables[page][0x80 + letter] = POLISH_TARGETS[page][letter];
        }
    }
    return tables;
}

// Pages 0 and 1 read bytes as they are; 2 and 3 invert their output table.
constexpr std::array<std::array<uint8_t, 256>, 4> make_input_tables() {
    std::array<std::array<uint8_t, 256>, 4> tables{};
    for (int page = 0; page < 4; ++page) {
        for (int byte = 0; byte < 256; ++byte) {
            tables[page][byte] = static_cast<uint8_t>(byte);
        }
        if (page >= CODE_PAGE_MAZOVIA) {
            for (int letter = 0; letter < 18; ++letter) {
                tables[page][POLISH_TARGETS[page][letter]] = static_cast<uint8_t>(0x80 + letter);
            }
        }
    }
    return tables;
}

constexpr auto OUTPUT = make_output_tables();
constexpr auto INPUT = make_input_tables();

} // namespace

const uint8_t* output_table(int code_page) {
    return OUTPUT[(code_page >= 0 && code_page < 4) ? code_page : 0].data();
}

const uint8_t* input_table(int code_page) {
    return INPUT[(code_page >= 0 && code_page < 4) ? code_page : 0].data();
}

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
