// The modal dialogs on rows 10 to 14, the bottom-bar hints and the busy indicator. All dialogs
// share save_areas().dialog, so they never nest.
#pragma once

#include <cstddef>
#include <cstdint>

// The pairs of buttons a question offers, first button first.
enum class ButtonPair : uint8_t {
    YES_NO,
    CONTINUE_CANCEL,
    OVERWRITE_CANCEL,
    REGISTER_CANCEL,
    CHANGE_DISK_CANCEL,
    REPEAT_CANCEL,
    LIST_CANCEL,
    NO_YES,
    NEXT_END,
};
// NEXT_END is the last pair.
constexpr size_t BUTTON_PAIR_COUNT = static_cast<size_t>(ButtonPair::NEXT_END) + 1;

// Throws away the keys typed in advance.
void discard_waiting_keys();

void message_box(const char* s1, const char* s2, const char* s3);
// Another program changed what a view showed, and the view will not write over its change.
void tell_catalogue_changed();
// The longest line the choice dialogs show; a longer one is cut.
constexpr int ASK_LINE_MAX = 71;

// Which button of the pair was chosen; Esc answers as the second does.
enum class PairAnswer : uint8_t { FIRST, SECOND };

PairAnswer ask_pair(const char* s1, const char* s2, const char* s3, ButtonPair pair);
// The number (from 1) of the chosen button; Esc gives the default button.
int16_t ask_buttons(const char* s1, const char* s2, const char* s3, const char* buttons);
// The word at the right of the bottom bar: "READY", or "WAIT " while the program is busy.
enum class StatusIndicator : uint8_t { READY, WAIT };

void set_status(StatusIndicator status);
// WAIT while another program holds what this one waits for; at the end of the wait READY
// again, unless WAIT showed already when it began.
void show_wait_for_other_program(bool waiting);
void show_main_hints();
void show_quit_hint();
void clear_hints();
