// The text UI's state for the whole run, in one owner: what the screen functions draw with,
// the save areas and the DOS screen, the clock, the key source, the status field, the quit
// request and the window keys. The functions of each part reach it here.
#pragma once

#include "tui/clock_display.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"
#include "tui/window_keys.h"

struct TextUi {
    ScreenState screen;
    SaveAreas save_areas;
    DosScreen dos_screen;
    ClockDisplayState clock;
    KeyInput input;
    // Whether WAIT showed already when a wait for another program began, so that its end
    // leaves it shown.
    bool busy_before_wait = false;
    bool quit_requested = false;
    WindowKeyHandler window_key_handler = nullptr;

    // The state a program starts with: monochrome attributes, the whole screen, no save
    // areas, the keyboard alone, no handler. The clock is taken off the tick first and the
    // DOS screen kept is freed.
    void reset();
};

TextUi& text_ui();
