// The modal dialogs on rows 10 to 14, the bottom-bar hints and the busy indicator. All dialogs
// share save_areas.dialog, so they never nest.
#pragma once

#include <cstdint>

constexpr int PAIR_YES_NO = 0;
constexpr int PAIR_CONTINUE_CANCEL = 1;
constexpr int PAIR_OVERWRITE_CANCEL = 2;
constexpr int PAIR_REGISTER_CANCEL = 3;
constexpr int PAIR_CHANGE_DISK_CANCEL = 4;
constexpr int PAIR_REPEAT_CANCEL = 5;
constexpr int PAIR_LIST_CANCEL = 6;
constexpr int PAIR_NO_YES = 7;
constexpr int PAIR_NEXT_END = 8;

// Throws away the keys typed in advance.
void discard_waiting_keys();

void message_box(const char* s1, const char* s2, const char* s3);
// Another program changed what a view showed, and the view will not write over its change.
void tell_catalogue_changed();
// The longest line the choice dialogs show; a longer one is cut.
constexpr int ASK_LINE_MAX = 71;

// 1 for the first button of the pair, 0 for the second or Esc.
int16_t ask_pair(const char* s1, const char* s2, const char* s3, int pair);
// The number (from 1) of the chosen button; Esc gives the default button.
int16_t ask_buttons(const char* s1, const char* s2, const char* s3, const char* buttons);
// 1 shows "WAIT ", 0 "READY".
void set_status(int busy);
void show_main_hints();
void show_quit_hint();
void clear_hints();
