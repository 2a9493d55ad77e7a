#include "platform/terminal/key_decoder.h"

#include "platform/terminal/cp437_utf8.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/mouse.h"

namespace {

constexpr uint8_t ESC = 0x1B;
// One cell of mouse movement in driver counts (the text-mode ratio of the classic driver).
constexpr int COUNTS_PER_COLUMN = 8;
constexpr int COUNTS_PER_ROW = 16;

void push_key(KeyDecoder& decoder, Key key) {
    key_queue_push(*decoder.sink.keyboard, key);
}

void push_scan(KeyDecoder& decoder, uint8_t scan) {
    push_key(decoder, scan_key(scan));
}

void push_alt(KeyDecoder& decoder, char letter) {
    push_scan(decoder, alt_scan_code(letter));
}

// Parameter bytes lie below this range, at 0x20 to 0x3F, so the first byte inside it ends a
// sequence.
bool is_final(uint8_t byte) {
    return byte >= 0x40 && byte <= 0x7E;
}

bool is_letter(uint8_t byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// The keys VT220, xterm, rxvt and the Linux console send as Esc [ n ~.
uint8_t tilde_key_scan(int number) {
    // The numbers skip 16, hence the two function key groups: 15 gives 0x3B + 4, F5, and 17 starts
    // again at F6. Numbers not listed give 0, which callers take as no key.
    switch (number) {
    case 1:
    case 7:
        return SCAN_HOME;
    case 2:
        return SCAN_INS;
    case 3:
        return SCAN_DEL;
    case 4:
    case 8:
        return SCAN_END;
    case 5:
        return SCAN_PGUP;
    case 6:
        return SCAN_PGDN;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        return static_cast<uint8_t>(SCAN_F1 + number - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return static_cast<uint8_t>(SCAN_F6 + number - 17);
    default:
        return 0;
    }
}

// Final letters shared by CSI and SS3; lower-case arrows are rxvt's shifted or controlled
// ones, which give the plain key like every other modifier.
uint8_t letter_key_scan(uint8_t final) {
    switch (final) {
    case 'A':
    case 'a':
        return SCAN_UP;
    case 'B':
    case 'b':
        return SCAN_DOWN;
    case 'C':
    case 'c':
        return SCAN_RIGHT;
    case 'D':
    case 'd':
        return SCAN_LEFT;
    case 'H':
        return SCAN_HOME;
    case 'F':
        return SCAN_END;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        return static_cast<uint8_t>(SCAN_F1 + final - 'P');
    default:
        return 0;
    }
}

// The numeric keypad in application mode (Esc O j .. Esc O y, Esc O M).
uint8_t keypad_char(uint8_t final) {
    // The 16 letters j to y index the 16 characters of the string: 'p' - 'j' is 6, which is '0'.
    if (final >= 'j' && final <= 'y') {
        return static_cast<uint8_t>("*+,-./0123456789"[final - 'j']);
    }
    if (final == 'M') {
        return KEY_ENTER.ascii;
    }
    if (final == 'X') {
        return '=';
    }
    return 0;
}

// Up to `wanted` numbers separated by ';' from the parameter bytes; missing ones are 0.
// Returns how many fields were present.
int parse_numbers(const uint8_t* text, int length, int* numbers, int wanted) {
    // An empty text counts as one field with value 0, which lets Esc [ A through. Fields beyond
    // wanted are counted but not stored.
    for (int i = 0; i < wanted; ++i) {
        numbers[i] = 0;
    }
    int field = 0;
    for (int i = 0; i < length; ++i) {
        if (text[i] == ';') {
            ++field;
        } else if (text[i] >= '0' && text[i] <= '9') {
            // The limit stops a long run of digits from overflowing: a stored value never gets
            // past 999999.
            if (field < wanted && numbers[field] < 100000) {
                numbers[field] = numbers[field] * 10 + (text[i] - '0');
            }
        } else {
            return -1; // a byte no key or mouse report of ours carries
        }
    }
    return field + 1;
}

// One mouse report: button byte as xterm encodes it, 1-based cell, press or release.
void mouse_report(KeyDecoder& decoder, int button, int col, int row, bool released) {
    if (decoder.mouse_known) {
        int dx = (col - decoder.mouse_col) * COUNTS_PER_COLUMN;
        int dy = (row - decoder.mouse_row) * COUNTS_PER_ROW;
        if (dx != 0 || dy != 0) {
            mouse_add_motion(*decoder.sink.mouse, dx, dy);
        }
    }
    decoder.mouse_known = true;
    decoder.mouse_col = col;
    decoder.mouse_row = row;

    constexpr int MOTION = 32;
    constexpr int WHEEL = 64;
    constexpr int EXTRA_BUTTONS = 128;
    int number = button & 3;
    if (released || (button & EXTRA_BUTTONS) != 0) {
        return;
    }
    if ((button & WHEEL) != 0) {
        if (number == 0) {
            push_scan(decoder, SCAN_UP);
        } else if (number == 1) {
            push_scan(decoder, SCAN_DOWN);
        }
        return;
    }
    if ((button & MOTION) != 0 || number == 3) {
        return;
    }
    // xterm numbers the middle button 1 and the right one 2; the driver the other way.
    static const int DRIVER_BUTTON[3] = {MOUSE_LEFT, MOUSE_MIDDLE, MOUSE_RIGHT};
    mouse_add_press(*decoder.sink.mouse, DRIVER_BUTTON[number]);
}

void finish_sgr_mouse(KeyDecoder& decoder, uint8_t final) {
    int numbers[3];
    // Skips the '<' and insists on three fields: "<0;12;5" with final M is a left press at column
    // 12, row 5.
    if (parse_numbers(decoder.buffer + 1, decoder.length - 1, numbers, 3) != 3) {
        return;
    }
    mouse_report(decoder, numbers[0], numbers[1], numbers[2], final == 'm');
}

void finish_csi(KeyDecoder& decoder, uint8_t final) {
    if (decoder.length > 0 && decoder.buffer[0] == '<') {
        if (final == 'M' || final == 'm') {
            finish_sgr_mouse(decoder, final);
        }
        return;
    }
    int numbers[2];
    if (parse_numbers(decoder.buffer, decoder.length, numbers, 2) < 0) {
        return; // private replies and the like
    }
    // rxvt ends modified keys with $, ^ or @ instead of ~.
    bool tilde = final == '~' || final == '$' || final == '^' || final == '@';
    // Only the first number picks a key, and a modifier in the second is ignored: Esc [ 15;2~
    // gives F5, and Esc [ 1;5A gives plain Up.
    uint8_t scan = tilde ? tilde_key_scan(numbers[0]) : letter_key_scan(final);
    if (scan != 0) {
        push_scan(decoder, scan);
    }
}

void finish_ss3(KeyDecoder& decoder, uint8_t final) {
    uint8_t scan = letter_key_scan(final);
    if (scan != 0) {
        push_scan(decoder, scan);
        return;
    }
    uint8_t ch = decoder.length == 0 ? keypad_char(final) : 0;
    if (ch != 0) {
        push_key(decoder, {ch, 0});
    }
}

// Needs three bytes in the buffer. Adding 32 leaves the two low bits alone, so the release code 3
// can be tested on the raw byte: 35 & 3 is 3.
void finish_x10_mouse(KeyDecoder& decoder) {
    // Bytes carry value + 32; an old terminal that ignored the SGR request sends these.
    mouse_report(decoder, decoder.buffer[0] - 32, decoder.buffer[1] - 32, decoder.buffer[2] - 32,
                 (decoder.buffer[0] & 3) == 3);
}

void finish_utf8(KeyDecoder& decoder, int code_page) {
    int byte = typed_character_byte(reinterpret_cast<const char*>(decoder.buffer), decoder.length,
                                    code_page);
    if (byte >= 0) {
        push_key(decoder, {static_cast<uint8_t>(byte), 0});
    } else {
        key_refused(*decoder.sink.keyboard);
    }
}

int utf8_length(uint8_t lead) {
    // 0xC0 and 0xC1 could only start overlong forms, so they give 0 like stray continuation bytes,
    // and ground drops them.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

void ground(KeyDecoder& decoder, uint8_t byte) {
    decoder.state = DecoderState::GROUND;
    decoder.length = 0;
    if (byte == ESC) {
        decoder.state = DecoderState::ESCAPE;
    } else if (byte == '\r' || byte == '\n') {
        push_key(decoder, KEY_ENTER);
    } else if (byte == 0x7F || byte == 0x08) {
        push_key(decoder, KEY_BACKSPACE);
    } else if (byte == 0) {
        // Ctrl-Space: ASCII 0 would read as an extended key.
    } else if (byte < 0x80) {
        push_key(decoder, {byte, 0});
    } else if (utf8_length(byte) != 0) {
        decoder.state = DecoderState::UTF8;
        decoder.utf8_expected = utf8_length(byte);
        decoder.buffer[decoder.length++] = byte;
    }
}

void append(KeyDecoder& decoder, uint8_t byte) {
    if (decoder.length < KEY_DECODER_BUFFER) {
        decoder.buffer[decoder.length++] = byte;
    } else {
        // Too long to be a key: the rest is swallowed up to its final byte, so that the tail does
        // not turn up as typed text.
        decoder.state = DecoderState::DISCARD;
    }
}

void step(KeyDecoder& decoder, uint8_t byte, int code_page) {
    switch (decoder.state) {
    case DecoderState::GROUND:
        ground(decoder, byte);
        return;
    case DecoderState::ESCAPE:
        if (byte == '[' || byte == 'O') {
            decoder.state = byte == '[' ? DecoderState::CSI : DecoderState::SS3;
            decoder.length = 0;
        } else if (byte == ESC) {
            decoder.state = DecoderState::ESCAPE_ESCAPE;
        } else if (is_letter(byte)) {
            push_alt(decoder, static_cast<char>(byte));
            decoder.state = DecoderState::GROUND;
        } else {
            push_key(decoder, KEY_ESC);
            ground(decoder, byte);
        }
        return;
    case DecoderState::ESCAPE_ESCAPE:
        if (byte == '[' || byte == 'O') {
            // rxvt's Alt+cursor key: the plain key.
            decoder.state = byte == '[' ? DecoderState::CSI : DecoderState::SS3;
            decoder.length = 0;
        } else {
            push_key(decoder, KEY_ESC);
            decoder.state = DecoderState::ESCAPE;
            step(decoder, byte, code_page);
        }
        return;
    case DecoderState::CSI:
        if (decoder.length == 0 && byte == '[') {
            decoder.state = DecoderState::LINUX_FKEY;
        } else if (decoder.length == 0 && byte == 'M') {
            decoder.state = DecoderState::X10_MOUSE;
        } else if (byte == '$' || is_final(byte)) {
            finish_csi(decoder, byte);
            decoder.state = DecoderState::GROUND;
        } else if (byte >= 0x20 && byte <= 0x3F) {
            append(decoder, byte);
        } else {
            ground(decoder, byte);
        }
        return;
    case DecoderState::SS3:
        if (is_final(byte)) {
            finish_ss3(decoder, byte);
            decoder.state = DecoderState::GROUND;
        } else if (byte >= '0' && byte <= '9') {
            append(decoder, byte); // a modifier some terminals put before the final
        } else {
            ground(decoder, byte);
        }
        return;
    case DecoderState::LINUX_FKEY:
        if (byte >= 'A' && byte <= 'E') {
            push_scan(decoder, static_cast<uint8_t>(SCAN_F1 + byte - 'A'));
            decoder.state = DecoderState::GROUND;
        } else if (is_final(byte)) {
            decoder.state = DecoderState::GROUND;
        } else {
            ground(decoder, byte);
        }
        return;
    case DecoderState::X10_MOUSE:
        decoder.buffer[decoder.length++] = byte;
        if (decoder.length == 3) {
            finish_x10_mouse(decoder);
            decoder.state = DecoderState::GROUND;
        }
        return;
    case DecoderState::UTF8:
        if ((byte & 0xC0) != 0x80) {
            ground(decoder, byte);
            return;
        }
        decoder.buffer[decoder.length++] = byte;
        if (decoder.length == decoder.utf8_expected) {
            finish_utf8(decoder, code_page);
            decoder.state = DecoderState::GROUND;
        }
        return;
    case DecoderState::DISCARD:
        if (is_final(byte)) {
            decoder.state = DecoderState::GROUND;
        } else if (byte < 0x20 || byte > 0x3F) {
            ground(decoder, byte);
        }
        return;
    }
}

// What an open sequence means when nothing more comes.
void settle(KeyDecoder& decoder) {
    switch (decoder.state) {
    case DecoderState::ESCAPE:
        push_key(decoder, KEY_ESC);
        break;
    case DecoderState::ESCAPE_ESCAPE:
        push_key(decoder, KEY_ESC);
        push_key(decoder, KEY_ESC);
        break;
    case DecoderState::SS3:
        if (decoder.length == 0) {
            push_alt(decoder, 'O'); // Esc O is also Alt+Shift+O
        }
        break;
    default:
        break; // a torn sequence: nothing trustworthy to report
    }
    decoder.state = DecoderState::GROUND;
    decoder.length = 0;
}

} // namespace

void key_decoder_feed(KeyDecoder& decoder, const uint8_t* bytes, int count, int64_t now_ms,
                      int code_page) {
    for (int i = 0; i < count; ++i) {
        // Settling before each byte keeps an Esc from an earlier read from joining bytes that
        // arrive much later. Bytes of one call share now_ms, so a sequence read in one piece is
        // not split.
        key_decoder_idle(decoder, now_ms);
        step(decoder, bytes[i], code_page);
        decoder.last_byte_ms = now_ms;
    }
}

void key_decoder_idle(KeyDecoder& decoder, int64_t now_ms) {
    if (decoder.state != DecoderState::GROUND && now_ms - decoder.last_byte_ms >= LONE_ESC_MS) {
        settle(decoder);
    }
}

int key_decoder_wait_ms(const KeyDecoder& decoder, int64_t now_ms) {
    // -1 means that nothing is open and no timeout is needed; 0 means that key_decoder_idle would
    // settle now.
    if (decoder.state == DecoderState::GROUND) {
        return -1;
    }
    // The same deadline as in key_decoder_idle: with the last byte at 1000 and now at 1010,
    // LONE_ESC_MS - 10 is left.
    int64_t left = decoder.last_byte_ms + LONE_ESC_MS - now_ms;
    return left > 0 ? static_cast<int>(left) : 0;
}
