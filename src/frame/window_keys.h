// F3 and F10 inside the windows: the program menu and the question to quit.
#pragma once

#include "platform/terminal/key.h"

bool answer_window_key(Key key);
