#include "tui/quit_request.h"

#include "tui/dialogs.h"
#include "tui/text_ui.h"

bool confirm_quit() {
    if (ask_pair("  Are you sure ? ", "", "", ButtonPair::YES_NO) == PairAnswer::FIRST) {
        text_ui().quit_requested = true;
    }
    return text_ui().quit_requested;
}

bool quit_requested() {
    return text_ui().quit_requested;
}

void clear_quit_request() {
    text_ui().quit_requested = false;
}
