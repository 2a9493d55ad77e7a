// Terminal input bytes turned into BIOS keys and mouse events, handed to the sink the
// decoder was given. A pure state machine: the time of arrival is passed in, so a lone Esc
// is told from the start of a sequence without a clock of its own.
#pragma once

#include "platform/terminal/key.h"

#include <cstdint>

// An Esc with nothing after it for this long is the Esc key.
constexpr int64_t LONE_ESC_MS = 50;

enum class DecoderState : uint8_t {
    GROUND,
    ESCAPE,
    ESCAPE_ESCAPE, // Esc Esc: a doubled Esc, or a meta prefix before a sequence
    CSI,
    SS3,
    LINUX_FKEY, // Esc [ [ of the Linux console's F1-F5
    X10_MOUSE,  // Esc [ M and its three coordinate bytes
    UTF8,
    DISCARD, // an overlong sequence, eaten up to its final byte
};

constexpr int KEY_DECODER_BUFFER = 32;

struct KeyboardState;
struct MouseState;

// Where decoded input goes: keys and refused characters (a typed character that the code
// page cannot hold) into a keyboard, motion in driver counts and button presses into a
// mouse.
struct KeyDecoderSink {
    KeyboardState* keyboard;
    MouseState* mouse;
};

struct KeyDecoder {
    explicit KeyDecoder(const KeyDecoderSink& given) : sink(given) {}

    KeyDecoderSink sink;
    DecoderState state = DecoderState::GROUND;
    uint8_t buffer[KEY_DECODER_BUFFER] = {};
    int length = 0;
    int utf8_expected = 0;
    int64_t last_byte_ms = 0;
    // The mouse cell of the last report (1-based); motion is counted from it.
    bool mouse_known = false;
    int mouse_col = 0;
    int mouse_row = 0;
};

// Takes bytes that arrived at now_ms. Typed Polish letters become the bytes of code_page.
void key_decoder_feed(KeyDecoder& decoder, const uint8_t* bytes, int count, int64_t now_ms,
                      int code_page);
// Settles a sequence that has waited LONE_ESC_MS or longer (a lone Esc becomes key 27).
void key_decoder_idle(KeyDecoder& decoder, int64_t now_ms);
// Milliseconds until an open sequence is settled by key_decoder_idle; -1 when none is open.
int key_decoder_wait_ms(const KeyDecoder& decoder, int64_t now_ms);
