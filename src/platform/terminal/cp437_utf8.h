// Screen bytes as the terminal shows them: code page 437 glyphs in UTF-8, with the Polish
// letter positions of the active screen code page shown as Polish letters; and the way
// back for typed Polish letters.
#pragma once

#include <cstdint>

// Code pages whose Polish letters the screen may hold (0 none, 1 DHN, 2 Mazovia, 3 Latin 2).
constexpr int GLYPH_CODE_PAGES = 4;

// The UTF-8 text of a screen byte under the code page; never empty, never null.
const char* screen_glyph(uint8_t byte, int code_page);

// The screen byte of a typed Polish letter (its UTF-8 bytes) under the code page, or -1
// when the text is no Polish letter. Pages 0 and 1 both give the DHN byte.
int polish_letter_byte(const char* utf8, int length, int code_page);
