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
