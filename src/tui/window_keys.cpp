#include "tui/window_keys.h"

#include "tui/text_ui.h"

void install_window_key_handler(WindowKeyHandler handler) {
    text_ui().window_key_handler = handler;
}

bool handle_window_key(Key key) {
    WindowKeyHandler handler = text_ui().window_key_handler;
    return handler != nullptr && handler(key);
}
