#include "tui/text_ui.h"

namespace {

TextUi state;

} // namespace

TextUi& text_ui() {
    return state;
}

void TextUi::reset() {
    unhook_clock();
    *this = TextUi{};
}
