/*
 * Translates between UTF-8, the internal code page and the glyphs shown for screen bytes. The
 * glyph tables are built at compile time from code page 437 with the Polish letters laid over it,
 * and the way back from a character to its byte searches the same tables, so both directions
 * agree. Whole texts and typed characters are taken apart by the same one-character UTF-8 decoder.
 * Nothing here changes at run time, so the functions can be called in any order.
 */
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

// The order must match the columns of POLISH_LETTER_BYTES, because the two tables are joined by
// index: letter 3 here, Ł, belongs to the byte at [page][3].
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
        // The test on page leaves page 0 without Polish letters on screen, although
        // polish_letter_byte still reads row 0 of the byte table for typed ones.
        for (int letter = 0; page > 0 && letter < POLISH_LETTERS; ++letter) {
            tables[page][POLISH_LETTER_BYTES[page][letter]] = POLISH_UTF8[letter];
        }
    }
    return tables;
}

constexpr auto GLYPHS = make_glyph_tables();

constexpr int INTERNAL_PAGE = 1; // DHN: the Polish letters over code page 437
constexpr uint8_t FIRST_PRINTABLE = 0x20;
constexpr uint8_t ASCII_DELETE = 0x7F;
constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// A whole glyph of the table as one code point (each is one character).
char32_t glyph_code_point(const char* glyph) {
    std::string_view text(glyph);
    size_t at = 0;
    char32_t code_point = 0;
    return next_utf8_character(text, at, code_point) ? code_point : REPLACEMENT_CHARACTER;
}

// Latin-1 letters from U+00C0; × and ÷ are no letters.
constexpr const char* LATIN1_PLAIN[64] = {
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I",  "I",
    "D", "N", "O", "O", "O", "O", "O",  "",  "O", "U", "U", "U", "U", "Y", "TH", "SS",
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",
    "d", "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "y",
};
// Code points from 0x80 up to here are signs and controls, for which plain_letters returns
// nothing.
constexpr char32_t LATIN1_LETTERS_FROM = 0xC0;
// Latin Extended-A, U+0100 to U+017F, one plain letter each (the Polish ones among them).
constexpr std::string_view EXTENDED_A_PLAIN = "AaAaAaCcCcCcCcDd"
                                              "DdEeEeEeEeEeGgGg"
                                              "GgGgHhHhIiIiIiIi"
                                              "IiIiJjKkkLlLlLlL"
                                              "lLlNnNnNnnNnOoOo"
                                              "OoOoRrRrRrSsSsSs"
                                              "SsTtTtTtUuUuUuUu"
                                              "UuUuWwYyYZzZzZzs";
constexpr char32_t EXTENDED_A_FROM = 0x100;

// Unknown page numbers fall back to page 0, so the result can index the page tables directly.
int valid_page(int code_page) {
    return (code_page >= 0 && code_page < GLYPH_CODE_PAGES) ? code_page : 0;
}

} // namespace

const char* screen_glyph(uint8_t byte, int code_page) {
    return GLYPHS[valid_page(code_page)][byte];
}

// Compares the raw bytes with each letter's UTF-8 form. The length must match first, so a letter
// followed by more text is no match and memcmp stays inside both strings.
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

// The lead byte is read without a bounds check, so the caller must make sure that at lies inside
// the text. On failure code_point is left as it was.
bool next_utf8_character(std::string_view utf8, size_t& at, char32_t& code_point) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(utf8[i]); };
    uint8_t lead = byte(at++);
    if (lead < 0x80) {
        code_point = lead;
        return true;
    }
    // A length of 0 marks a continuation byte (0x80 to 0xBF) standing where a character should
    // start. Since at is already past the lead, length - 1 more bytes must remain.
    int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || at + static_cast<size_t>(length - 1) > utf8.size()) {
        return false;
    }
    // The mask strips the length bits of the lead. For C5 82 it is 0x1F, which leaves 5; the loop
    // then makes (5 << 6) | 2 = 0x142, the letter ł.
    char32_t value = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        uint8_t next = byte(at);
        // The offending byte is not consumed, so the next call starts on it and a good character
        // after a torn one is not lost.
        if ((next & 0xC0) != 0x80) {
            return false;
        }
        value = (value << 6) | (next & 0x3F);
        ++at;
    }
    // Overlong forms and surrogates are no characters.
    constexpr char32_t SMALLEST[5] = {0, 0, 0x80, 0x800, 0x10000};
    // SMALLEST is indexed by the sequence length: C0 80 decodes to 0, below the 0x80 a two-byte
    // form must reach, and is refused.
    if (value < SMALLEST[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return false;
    }
    code_point = value;
    return true;
}

std::optional<uint8_t> internal_code_page_byte(char32_t code_point) {
    if (code_point >= FIRST_PRINTABLE && code_point < ASCII_DELETE) {
        return static_cast<uint8_t>(code_point);
    }
    // The search starts at 0x80, so the symbols shown for control bytes, such as ♥ for 0x03, are
    // not found and no text can gain a control byte through them.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        if (glyph_code_point(GLYPHS[INTERNAL_PAGE][byte]) == code_point) {
            return static_cast<uint8_t>(byte);
        }
    }
    return std::nullopt;
}

// The result is built in a local string and moved to out only once the whole text has converted;
// refused is written only on failure.
bool utf8_to_internal(std::string_view utf8, std::string& out, char32_t& refused) {
    std::string converted;
    size_t at = 0;
    while (at < utf8.size()) {
        char32_t code_point = 0;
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
    for (char ch : internal) {
        auto byte = static_cast<uint8_t>(ch);
        // Bytes below 0x80 are copied and not looked up, because the table holds pictures for
        // control codes: a newline would come out as ◙.
        out += byte < 0x80 ? std::string(1, ch) : GLYPHS[INTERNAL_PAGE][byte];
    }
    return out;
}

int typed_character_byte(const char* utf8, int length, int code_page) {
    // Polish letters go first because their bytes depend on the screen's code page, while the
    // search further down knows only the internal page.
    int polish = polish_letter_byte(utf8, length, code_page);
    if (polish >= 0) {
        return polish;
    }
    std::string_view text(utf8, static_cast<size_t>(length));
    size_t at = 0;
    char32_t code_point = 0;
    // The second test refuses text that goes on after its first character, since only one byte can
    // be returned.
    if (!next_utf8_character(text, at, code_point) || at != text.size()) {
        return -1;
    }
    std::optional<uint8_t> byte = internal_code_page_byte(code_point);
    if (!byte) {
        return -1;
    }
    int page = valid_page(code_page);
    // The byte came from the internal page, but this page may have a Polish letter in that place,
    // and the user would see a different character from the one typed. Page 0 has no letters laid
    // over it and skips the check.
    for (int letter = 0; page > 0 && letter < POLISH_LETTERS; ++letter) {
        if (POLISH_LETTER_BYTES[page][letter] == *byte) {
            return -1; // this screen shows a Polish letter there
        }
    }
    return *byte;
}

// The views returned point into constant tables or literals, so they stay valid after the call.
// Digits and punctuation give an empty view.
std::string_view plain_letters(char32_t code_point) {
    static constexpr std::string_view ASCII_LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                      "abcdefghijklmnopqrstuvwxyz";
    if (code_point < 0x80) {
        size_t at = ASCII_LETTERS.find(static_cast<char>(code_point));
        return at == std::string_view::npos ? std::string_view{} : ASCII_LETTERS.substr(at, 1);
    }
    // Ü is U+00DC, so entry 0xDC - 0xC0 = 28 is taken, which is "U". Entries may be empty or two
    // letters long, so callers cannot count on one.
    if (code_point >= LATIN1_LETTERS_FROM && code_point < EXTENDED_A_FROM) {
        return LATIN1_PLAIN[code_point - LATIN1_LETTERS_FROM];
    }
    // Ł is U+0141, so position 0x41 = 65 is taken, which is "L". The table's own length sets the
    // upper bound.
    if (code_point >= EXTENDED_A_FROM && code_point < EXTENDED_A_FROM + EXTENDED_A_PLAIN.size()) {
        return EXTENDED_A_PLAIN.substr(code_point - EXTENDED_A_FROM, 1);
    }
    return {};
}
