#include "tui/pickers.h"

#include "platform/base/ascii_text.h"
#include "settings/drives.h"
#include "settings/settings.h"
#include "tui/input.h"
#include "tui/pager.h"
#include "tui/screen.h"
#include "tui/window.h"

#include <cstring>

namespace {

constexpr UiAttr BOX_ATTR = UiAttr::MENU;
constexpr UiAttr SELECTED_ATTR = UiAttr::MENU_CURSOR;
constexpr int16_t DRIVE_BOX_TOP = 10;
constexpr int16_t DRIVE_BOX_BOTTOM = 13;
// The 14-character caption starts at column 2 and ends at 15, clear of the right frame at 17.
constexpr int16_t MIN_DRIVE_BOX_WIDTH = 17;
constexpr int16_t FIRST_DRIVE_COLUMN = 5;
constexpr int16_t DRIVE_ROW = 2;

void draw_drive(int index, UiAttr attr) {
    char text[] = "   ";
    // Drives are numbered from 1 and '@' comes just before 'A', so drive 3 shows as C.
    text[1] = static_cast<char>('@' + equipment.removable_drives[index]);
    goto_xy(static_cast<int16_t>(FIRST_DRIVE_COLUMN + 4 * index), DRIVE_ROW);
    put_text(text, ui_attr(attr));
}

// Either case matches. A key that names no offered drive gives -1, and the key loop ignores it.
int drive_with_letter(Key key) {
    char letter = upper_ascii(static_cast<char>(key.ascii));
    for (int i = 0; i < equipment.removable_drive_count; ++i) {
        if ('@' + equipment.removable_drives[i] == letter) {
            return i;
        }
    }
    return -1;
}

int first_index_of(int16_t drive) {
    for (int i = 0; i < equipment.removable_drive_count; ++i) {
        if (equipment.removable_drives[i] == drive) {
            return i;
        }
    }
    return 0; // a drive from another machine's settings: start at the first
}

// The key loop of the drive box: true with the selection, false when cancelled.
bool pick_drive(int& selection) {
    for (;;) {
        draw_drive(selection, SELECTED_ATTR);
        Key key = read_key();
        if (key == KEY_ENTER) {
            return true;
        }
        if (key == KEY_ESC) {
            return false;
        }
        if (key.extended()) {
            int moved = selection;
            // The arrows stop at both ends of the row; they do not wrap.
            if (key == KEY_LEFT && selection > 0) {
                moved = selection - 1;
            } else if (key == KEY_RIGHT && selection < equipment.removable_drive_count - 1) {
                moved = selection + 1;
            }
            if (moved != selection) {
                draw_drive(selection, BOX_ATTR);
                selection = moved;
            }
            continue;
        }
        // The letter of an offered drive chooses it at once, without Enter.
        int lettered = drive_with_letter(key);
        if (lettered >= 0) {
            selection = lettered;
            return true;
        }
    }
}

struct ChoiceList {
    const char* const* items;
    int count;
    int width;
};

void draw_item(const ChoiceList& list, int index, UiAttr attr) {
    goto_xy(1, static_cast<int16_t>(index + 1));
    int16_t length = put_text(list.items[index], ui_attr(attr));
    // Blanks extend the bar to the frame and make all rows equally long. With width 10, a
    // 4-character item fills columns 1 to 4 and 7 blanks fill 5 to 11.
    put_repeat(" ", ui_attr(attr), static_cast<int16_t>(list.width + 1 - length));
}

// The next selection for an extended key; wrapping around only without the mouse, whose
// motion repeats the arrow keys.
int moved_selection(const ChoiceList& list, int selection, Key key) {
    return paged_position(selection, page_move_of(key, true),
                          {.last = list.count - 1, .wrap = !settings.mouse_active});
}

int16_t pick_item(const ChoiceList& list, int selection) {
    for (;;) {
        draw_item(list, selection, SELECTED_ATTR);
        Key key = read_key();
        if (key == KEY_ENTER) {
            // Results count from 1, which leaves 0 to mean cancelled.
            return static_cast<int16_t>(selection + 1);
        }
        if (key == KEY_ESC) {
            return 0;
        }
        if (key.extended()) {
            int moved = moved_selection(list, selection, key);
            if (moved != selection) {
                draw_item(list, selection, BOX_ATTR);
                selection = moved;
            }
        }
    }
}

} // namespace

int16_t choose_drive(int16_t start_drive, int16_t& chosen_index) {
    int16_t width = static_cast<int16_t>(4 * equipment.removable_drive_count + 5);
    if (width < MIN_DRIVE_BOX_WIDTH) {
        width = MIN_DRIVE_BOX_WIDTH;
    }
    int16_t left = static_cast<int16_t>(40 - width / 2);
    WindowRect caller{};
    save_window_rect(caller);
    set_window(left, DRIVE_BOX_TOP, static_cast<int16_t>(left + width), DRIVE_BOX_BOTTOM);
    open_box_in(' ', ui_attr(BOX_ATTR), save_areas().work);
    draw_frame(FRAME_DOUBLE, ui_attr(BOX_ATTR));
    goto_xy(2, 1);
    put_text("Select drive: ", ui_attr(BOX_ATTR));
    for (int i = 0; i < equipment.removable_drive_count; ++i) {
        draw_drive(i, BOX_ATTR);
    }
    int selection = first_index_of(start_drive);
    bool chosen = equipment.removable_drive_count > 0 && pick_drive(selection);
    if (chosen) {
        chosen_index = static_cast<int16_t>(selection);
    }
    close_box_in(save_areas().work);
    load_window_rect(caller);
    return chosen;
}

int16_t choose_from_list(int16_t x, int16_t y, int16_t initial, const char* const* items) {
    ChoiceList list{items, 0, 0};
    for (; items[list.count]; ++list.count) {
        int length = static_cast<int>(std::strlen(items[list.count]));
        list.width = length > list.width ? length : list.width;
    }
    WindowRect caller{};
    save_window_rect(caller);
    set_window(x, y, static_cast<int16_t>(x + list.width + 2),
               static_cast<int16_t>(y + list.count + 1));
    uint8_t* saved = open_box(' ', ui_attr(BOX_ATTR));
    if (!saved) {
        load_window_rect(caller);
        return -1;
    }
    draw_frame(FRAME_SINGLE, ui_attr(BOX_ATTR));
    for (int i = 0; i < list.count; ++i) {
        draw_item(list, i, BOX_ATTR);
    }
    flush_mouse();
    int selection = initial - 1;
    if (selection < 0 || selection >= list.count) {
        selection = 0;
    }
    int16_t result = list.count > 0 ? pick_item(list, selection) : int16_t{0};
    close_box(saved);
    load_window_rect(caller);
    return result;
}
