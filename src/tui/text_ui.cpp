#include "tui/text_ui.h"

#include "tui/window.h"

namespace {

TextUi state;

} // namespace

TextUi& text_ui() {
    return state;
}

void TextUi::reset() {
    unhook_clock();
    release_box(dos_screen.saved);
    *this = TextUi{};
}
