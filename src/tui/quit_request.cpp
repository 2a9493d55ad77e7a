#include "tui/quit_request.h"

#include "tui/dialogs.h"

namespace {

bool requested = false;

} // namespace

bool confirm_quit() {
    if (ask_pair("  Are you sure ? ", "", "", ButtonPair::YES_NO) == PairAnswer::FIRST) {
        requested = true;
    }
    return requested;
}

bool quit_requested() {
    return requested;
}

void clear_quit_request() {
    requested = false;
}
