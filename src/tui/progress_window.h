// The small window of a pass over a disk or the catalogue: a title and the name of the
// file at hand. It lives in save_areas().work, so a dialog can open over it, and it gives
// the screen back however the pass ends.
#pragma once

#include "tui/screen.h"

struct FileProgressWindow {
    WindowRect saved{};
    // The title is the two texts one after the other.
    explicit FileProgressWindow(const char* title, const char* title_tail = "");
    ~FileProgressWindow();
    FileProgressWindow(const FileProgressWindow&) = delete;
    FileProgressWindow& operator=(const FileProgressWindow&) = delete;
};

// Shows the file name in the open progress window.
void show_progress_file_name(const char* name);
