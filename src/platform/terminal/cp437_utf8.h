// Screen bytes as the terminal shows them: code page 437 glyphs in UTF-8, with the Polish
// letter positions of the active screen code page shown as Polish letters; and the way
// back for typed Polish letters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Code pages whose Polish letters the screen may hold (0 none, 1 DHN, 2 Mazovia, 3 Latin 2).
constexpr int GLYPH_CODE_PAGES = 4;

// The UTF-8 text of a screen byte under the code page; never empty, never null.
const char* screen_glyph(uint8_t byte, int code_page);

// The screen byte of a typed Polish letter (its UTF-8 bytes) under the code page, or -1
// when the text is no Polish letter. Pages 0 and 1 both give the DHN byte.
int polish_letter_byte(const char* utf8, int length, int code_page);

// The screen byte of a typed character (its UTF-8 bytes) under the code page: a Polish
// letter as polish_letter_byte gives it; any other character as its byte in the internal
// code page, unless the code page keeps a Polish letter on that byte; -1 when the character
// cannot be typed on this code page.
int typed_character_byte(const char* utf8, int length, int code_page);

// The internal code page, in which texts are stored: code page 437 with the 18 Polish
// letters over its bytes 0x80-0x91. The byte of a character, or nothing when the page does
// not hold it (control characters included, so é and ü, whose places the Polish letters
// took, are not held, while ß is).
std::optional<uint8_t> internal_code_page_byte(char32_t code_point);
// Converts a whole UTF-8 text to the internal code page. False, with `refused` naming the
// first character the page cannot hold (U+FFFD for bytes that are no UTF-8), when one is
// met; `out` then holds nothing of the text.
bool utf8_to_internal(std::string_view utf8, std::string& out, char32_t& refused);
// A text of the internal code page in UTF-8, as Linux names and the locale have it.
std::string internal_to_utf8(std::string_view internal);

// Takes the character at `at` off a UTF-8 text and moves `at` past it. False (with `at`
// past the one bad byte) for bytes that are no UTF-8.
bool next_utf8_character(std::string_view utf8, size_t& at, char32_t& code_point);

// The plain letters of a Latin letter with marks (Ü gives U, ß gives SS, Ł gives L), the
// letter itself for plain ASCII; empty when there is none.
std::string_view plain_letters(char32_t code_point);
