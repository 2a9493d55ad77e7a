// Terminal input through the key decoder: the input is cut into bursts whose arrival
// times come from the data, so lone Escapes, split sequences and mouse reports all occur.
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/mouse.h"

#include <cstdint>

namespace {

constexpr int CODE_PAGES = 4;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    // A keyboard and a mouse of its own: every input starts with nothing queued or counted.
    KeyboardState keyboard;
    MouseState mouse;
    KeyDecoder decoder{{&keyboard, &mouse}};
    int code_page = data[0] % CODE_PAGES;
    int64_t now = 0;
    size_t at = 1;
    while (at < size) {
        // A burst: a length byte, a pause byte, then the bytes themselves.
        size_t length = data[at] % 16 + 1;
        int64_t pause = at + 1 < size ? data[at + 1] : 0;
        at += 2;
        if (at >= size) {
            break;
        }
        if (length > size - at) {
            length = size - at;
        }
        key_decoder_feed(decoder, data + at, static_cast<int>(length), now, code_page);
        at += length;
        now += pause;
        if (key_decoder_wait_ms(decoder, now) == 0) {
            key_decoder_idle(decoder, now);
        }
        keyboard.queue.clear(); // the keys themselves are not looked at
    }
    key_decoder_idle(decoder, now + LONE_ESC_MS);
    return 0;
}
