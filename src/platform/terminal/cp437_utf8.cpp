#include "platform/terminal/cp437_utf8.h"

#include "platform/terminal/polish_letters.h"

#include <array>
#include <cstring>

namespace {

// 0x00 shows as a blank; the control range shows the glyphs the PC's character ROM has.
constexpr const char* CP437[256] = {
    " ", "☺", "☻",  "♥",      "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼", "►",  "◄",
    "↕", "‼", "¶",  "§",      "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼", " ", "!", "\"", "#",
    "$", "%", "&",  "'",      "(", ")", "*", "+", ",", "-", ".", "/", "0", "1", "2", "3", "4",  "5",
    "6", "7", "8",  "9",      ":", ";", "<", "=", ">", "?", "@", "A", "B", "C", "D", "E", "F",  "G",
    "H", "I", "J",  "K",      "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X",  "Y",
    "Z", "[", "\\", "]",      "^", "_", "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j",  "k",
    "l", "m", "n",  "o",      "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|",  "}",
    "~", "⌂", "Ç",  "ü",      "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä",  "Å",
    "É", "æ", "Æ",  "ô",      "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ", "á",  "í",
    "ó", "ú", "ñ",  "Ñ",      "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»", "░", "▒", "▓",  "│",
    "┤", "╡", "╢",  "╖",      "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐", "└", "┴", "┬", "├", "─",  "┼",
    "╞", "╟", "╚",  "╔",      "╩", "╦", "╠", "═", "╬", "╧", "╨", "╤", "╥", "╙", "╘", "╒", "╓",  "╫",
    "╪", "┘", "┌",  "█",      "▄", "▌", "▐", "▀", "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ",  "Θ",
    "Ω", "δ", "∞",  "φ",      "ε", "∩", "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·",  "√",
    "ⁿ", "²", "■",  "\u00A0",
};

constexpr int POLISH_LETTERS = POLISH_LETTER_COUNT;

constexpr const char* POLISH_UTF8[POLISH_LETTERS] = {
    "Ą", "Ć", "Ę", "Ł", "Ń", "Ó", "Ś", "Ż", "Ź", "ą", "ć", "ę", "ł", "ń", "ó", "ś", "ż", "ź",
};

using GlyphTable = std::array<const char*, 256>;

// Page 0 shows plain code page 437; the others put their Polish letters over it.
constexpr std::array<GlyphTable, GLYPH_CODE_PAGES> make_glyph_tables() {
    std::array<GlyphTable, GLYPH_CODE_PAGES> tables{};
    for (int page = 0; page < GLYPH_CODE_PAGES; ++page) {
        for (int byte = 0; byte < 256; ++byte) {
            tables[page][byte] = CP437[byte];
        }
        for (int letter = 0; page > 0 && letter < POLISH_LETTERS; ++letter) {
            tables[page][POLISH_LETTER_BYTES[page][letter]] = POLISH_UTF8[letter];
        }
    }
    return tables;
}

constexpr auto GLYPHS = make_glyph_tables();

// The internal code page is the DHN page: its Polish letters lie where DHN has them.
constexpr int INTERNAL_PAGE = 1;
constexpr char32_t FIRST_PRINTABLE = 0x20;
constexpr char32_t ASCII_DELETE = 0x7F;
constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;
constexpr char32_t LARGEST_CODE_POINT = 0x10FFFF;
constexpr char32_t FIRST_SURROGATE = 0xD800;
constexpr char32_t LAST_SURROGATE = 0xDFFF;
constexpr uint8_t HIGH_BYTES = 0x80;

int valid_page(int code_page) {
    return (code_page >= 0 && code_page < GLYPH_CODE_PAGES) ? code_page : 0;
}

} // namespace

const char* screen_glyph(uint8_t byte, int code_page) {
    return GLYPHS[valid_page(code_page)][byte];
}

int polish_letter_byte(const char* utf8, int length, int code_page) {
    for (int letter = 0; letter < POLISH_LETTERS; ++letter) {
        const char* candidate = POLISH_UTF8[letter];
        if (static_cast<int>(std::strlen(candidate)) == length &&
            std::memcmp(candidate, utf8, static_cast<size_t>(length)) == 0) {
            return POLISH_LETTER_BYTES[valid_page(code_page)][letter];
        }
    }
    return -1;
}

bool next_utf8_character(std::string_view utf8, size_t& at, char32_t& code_point) {
    auto lead = static_cast<uint8_t>(utf8[at++]);
    if (lead < HIGH_BYTES) {
        code_point = lead;
        return true;
    }
    int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || at + static_cast<size_t>(length - 1) > utf8.size()) {
        return false;
    }
    char32_t value = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        auto next = static_cast<uint8_t>(utf8[at]);
        if ((next & 0xC0) != HIGH_BYTES) {
            return false;
        }
        value = (value << 6) | (next & 0x3F);
        ++at;
    }
    // Overlong forms and surrogates are no characters.
    constexpr char32_t SMALLEST[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < SMALLEST[length] || value > LARGEST_CODE_POINT ||
        (value >= FIRST_SURROGATE && value <= LAST_SURROGATE)) {
        return false;
    }
    code_point = value;
    return true;
}

std::optional<uint8_t> internal_code_page_byte(char32_t code_point) {
    if (code_point >= FIRST_PRINTABLE && code_point < ASCII_DELETE) {
        return static_cast<uint8_t>(code_point);
    }
    for (int byte = HIGH_BYTES; byte <= 0xFF; ++byte) {
        std::string_view glyph = GLYPHS[INTERNAL_PAGE][byte];
        size_t at = 0;
        char32_t glyph_point = 0;
        if (next_utf8_character(glyph, at, glyph_point) && glyph_point == code_point) {
            return static_cast<uint8_t>(byte);
        }
    }
    return std::nullopt;
}

bool utf8_to_internal(std::string_view utf8, std::string& out, char32_t& refused) {
    std::string converted;
    size_t at = 0;
    while (at < utf8.size()) {
        char32_t code_point = REPLACEMENT_CHARACTER;
        std::optional<uint8_t> byte;
        if (next_utf8_character(utf8, at, code_point)) {
            byte = internal_code_page_byte(code_point);
        } else {
            code_point = REPLACEMENT_CHARACTER;
        }
        if (!byte) {
            refused = code_point;
            out.clear();
            return false;
        }
        converted += static_cast<char>(*byte);
    }
    out = std::move(converted);
    return true;
}

std::string internal_to_utf8(std::string_view internal) {
    std::string out;
    out.reserve(internal.size());
    for (char c : internal) {
        auto byte = static_cast<uint8_t>(c);
        out += byte < HIGH_BYTES ? std::string_view(&c, 1) : GLYPHS[INTERNAL_PAGE][byte];
    }
    return out;
}
