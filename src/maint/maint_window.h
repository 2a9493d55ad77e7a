// The progress window of Optimize and Sort: a title with the file name and a bar of 32
// cells that fills from the left. It lives in the work save area, so a dialog can open over it,
// and gives the screen back however the work ends.
#pragma once

#include "tui/screen.h"

constexpr int PROGRESS_BAR_CELLS = 32;

struct MaintProgressWindow {
    WindowRect saved{};
    MaintProgressWindow(const char* title, const char* file_name);
    ~MaintProgressWindow();
    MaintProgressWindow(const MaintProgressWindow&) = delete;
    MaintProgressWindow& operator=(const MaintProgressWindow&) = delete;
};

// Fills the first `cells` cells of the bar (at most all of them).
void show_progress_bar(uint32_t cells);
