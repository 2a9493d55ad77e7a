// The keys every window answers alike (F3 runs a program of the program menu, F10 asks to
// quit), sent to the one handler the frame installs, so that no window needs the commands
// behind them.
#pragma once

#include "platform/terminal/key.h"

// Answers true when it has acted on `key`.
using WindowKeyHandler = bool (*)(Key key);

void install_window_key_handler(WindowKeyHandler handler);
// Hands `key` to the installed handler; false without one or when it is not such a key.
bool handle_window_key(Key key);
