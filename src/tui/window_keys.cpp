/*
 * Keeps one handler pointer; installing again replaces it, and nullptr turns the handling off.
 */
#include "tui/window_keys.h"

namespace {

WindowKeyHandler installed_handler = nullptr;

} // namespace

void install_window_key_handler(WindowKeyHandler handler) {
    installed_handler = handler;
}

bool handle_window_key(Key key) {
    return installed_handler != nullptr && installed_handler(key);
}
