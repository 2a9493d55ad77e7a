#include "progmenu/program_menu.h"

#include "catalog/shown_records.h"
#include "platform/host/system.h"
#include "progmenu/program_file.h"
#include "progmenu/run_program.h"
#include "tui/dialogs.h"
#include "tui/input.h"
#include "tui/line_editor.h"
#include "tui/pager.h"
#include "tui/quit_request.h"
#include "tui/screen.h"
#include "tui/window.h"

#include <algorithm>
#include <cstring>

namespace {

ProgramMenuState remembered;

// Columns 20 to 53 are 34 wide: the 32 of ITEM_WIDTH and one frame column on each side.
constexpr int16_t WINDOW_LEFT = 20;
constexpr int16_t WINDOW_RIGHT = 53;
constexpr int16_t WINDOW_TOP = 2;
constexpr int16_t KEY_HELP_ROW = 24;
constexpr int16_t ITEM_WIDTH = 32;
constexpr bool ANY_CHARACTER = true;

constexpr char RUN_KEY_HELP[] = "                                \x14<Enter>\x14-Execute";
constexpr char EDIT_KEY_HELP[] = "                        \x14"
                                 "F7\x14-Add   \x14"
                                 "F8\x14-Del  \x14<Enter>\x14-Edit";

struct ProgramWindow {
    WindowRect caller;
    uint8_t* box;
    uint8_t* key_help;
};

struct MenuState {
    ProgramItem* list;
    int16_t count;
    int mode;
    ProgramWindow window;
    bool open;
    char chosen_command[PROGRAM_COMMAND_SIZE];
    // The catalogue's change count noted before the list was read.
    uint64_t change_count;
};

void set_list_window(int16_t count) {
    // An empty list still gets one blank row. With the full 19 entries the window spans rows 2 to
    // 22, clear of the key help on row 24.
    int16_t rows = std::max<int16_t>(count, 1);
    set_window(WINDOW_LEFT, WINDOW_TOP, WINDOW_RIGHT, static_cast<int16_t>(WINDOW_TOP + rows + 1));
}

void draw_double_rule(int16_t y, const char* left, const char* right) {
    goto_xy(0, y);
    put_text(left, ui_attr(UiAttr::DISK_LIST));
    put_repeat(CH_DOUBLE_HORIZONTAL, ui_attr(UiAttr::DISK_LIST), ITEM_WIDTH);
    put_text(right, ui_attr(UiAttr::DISK_LIST));
}

// False when the window's cells could not be saved (nothing is left drawn).
bool draw_program_window(ProgramWindow& window, int mode, int16_t count) {
    // Saved before anything can fail: after a false result the caller of this function still has
    // to load this rectangle back.
    save_window_rect(window.caller);
    set_list_window(count);
    window.box = open_box(' ', ui_attr(UiAttr::DISK_LIST));
    if (!window.box) {
        return false;
    }
    draw_frame(FRAME_SINGLE, ui_attr(UiAttr::DISK_LIST));
    draw_double_rule(0, CH_DOUBLE_TOP_LEFT, CH_DOUBLE_TOP_RIGHT);
    // Rows count from the window's top, so three entries occupy rows 1 to 3 and the bottom rule is
    // on row 4.
    draw_double_rule(static_cast<int16_t>(std::max<int16_t>(count, 1) + 1), CH_DOUBLE_BOTTOM_LEFT,
                     CH_DOUBLE_BOTTOM_RIGHT);
    window.key_help = put_key_help(mode == PROGRAM_MENU_EDIT ? EDIT_KEY_HELP : RUN_KEY_HELP,
                                   ui_attr(UiAttr::DISK_LIST_CURSOR), ui_attr(UiAttr::DISK_LIST));
    return true;
}

void close_program_window(ProgramWindow& window, int16_t count) {
    // The current window has to match each box as it is closed, so the list's rectangle is set
    // again from count, then the help row's, and the caller's comes back last.
    set_list_window(count);
    close_box(window.box);
    set_window(0, KEY_HELP_ROW, SCREEN_COLS - 1, KEY_HELP_ROW);
    close_box(window.key_help);
    load_window_rect(window.caller);
}

void draw_item_in(const ProgramItem* list, int16_t index, UiAttr attr) {
    goto_xy(1, static_cast<int16_t>(index + 1));
    // The whole width is painted first, so the highlight bar covers all 32 columns however short
    // the description is.
    put_repeat(" ", ui_attr(attr), ITEM_WIDTH);
    goto_xy(1, static_cast<int16_t>(index + 1));
    put_text(list[index].description, ui_attr(attr));
}

void draw_program_item(const ProgramItem* list, int16_t index) {
    draw_item_in(list, index, UiAttr::DISK_LIST);
}

void draw_program_item_highlighted(const ProgramItem* list, int16_t index) {
    draw_item_in(list, index, UiAttr::DISK_LIST_CURSOR);
}

void draw_program_items(const ProgramItem* list, int16_t count) {
    for (int16_t i = static_cast<int16_t>(count - 1); i >= 0; --i) {
        draw_program_item(list, i);
    }
}

// After a change the list comes from the file again, in a window of the new size.
void reload(MenuState& state) {
    close_program_window(state.window, state.count);
    state.change_count = noted_change_count();
    state.count = load_program_list(state.list, PROGRAM_MENU_CAPACITY);
    state.open = draw_program_window(state.window, state.mode, state.count);
    if (!state.open) {
        message_box("  Not enough memory for this option !", "", "");
        load_window_rect(state.window.caller);
        return;
    }
    draw_program_items(state.list, state.count);
}

void select(MenuState& state, int16_t index) {
    if (state.count > 0) {
        draw_program_item(state.list, remembered.selected);
    }
    remembered.selected =
        std::clamp<int16_t>(index, 0, std::max<int16_t>(static_cast<int16_t>(state.count - 1), 0));
}

// Whether the file still holds the entries shown, in their slots: most changes of the
// catalogue are not the program menu's. The change count is noted as a reload notes it.
bool list_as_shown(MenuState& state) {
    uint64_t changes = noted_change_count();
    ProgramItem now[PROGRAM_MENU_CAPACITY];
    int16_t count = load_program_list(now, PROGRAM_MENU_CAPACITY);
    if (count != state.count) {
        return false;
    }
    for (int16_t index = 0; index < count; ++index) {
        if (!same_program(now[index], state.list[index]) ||
            now[index].record_index != state.list[index].record_index) {
            return false;
        }
    }
    state.change_count = changes;
    return true;
}

// After another program changed the file: the list read again with the selection on the
// same entry; false when that entry is gone (the selection stays where it was, clamped).
bool reread_keeping(MenuState& state, const ProgramItem& wanted) {
    reload(state);
    for (int16_t index = 0; index < state.count; ++index) {
        if (same_program(state.list[index], wanted)) {
            remembered.selected = index;
            return true;
        }
    }
    int16_t last = state.count > 0 ? static_cast<int16_t>(state.count - 1) : int16_t{0};
    remembered.selected = std::clamp<int16_t>(remembered.selected, 0, last);
    return false;
}

void add_entry(MenuState& state) {
    if (state.count == PROGRAM_MENU_CAPACITY) {
        message_box("Too many programs", " !", "");
        return;
    }
    char description[PROGRAM_DESCRIPTION_SIZE] = "";
    if (!edit_line(description, PROGRAM_DESCRIPTION_MAX, " Description ", ANY_CHARACTER)) {
        return;
    }
    char command[PROGRAM_COMMAND_SIZE] = "";
    edit_line(command, PROGRAM_COMMAND_MAX, " Command ", ANY_CHARACTER);
    if (command[0] == 0) {
        return;
    }
    append_program(description, command);
    reload(state);
    remembered.selected = 0;
}

void delete_entry(MenuState& state) {
    if (state.count == 0) {
        return;
    }
    const ProgramItem& item = state.list[remembered.selected];
    if (ask_pair("Delete ", item.description, " ?", ButtonPair::YES_NO) != PairAnswer::FIRST) {
        return;
    }
    if (delete_program(item) == ShownChange::CATALOGUE_CHANGED) {
        reread_keeping(state, ProgramItem(item));
        return;
    }
    reload(state);
    remembered.selected = std::clamp<int16_t>(
        remembered.selected, 0, std::max<int16_t>(static_cast<int16_t>(state.count - 1), 0));
}

void edit_entry(MenuState& state, ProgramItem& item) {
    const ProgramItem shown = item;
    bool described =
        edit_line(item.description, PROGRAM_DESCRIPTION_MAX, " Description ", ANY_CHARACTER);
    bool commanded = edit_line(item.command, PROGRAM_COMMAND_MAX, " Command ", ANY_CHARACTER);
    if (!described && !commanded) {
        return;
    }
    // The row keeps the edited texts only once they are in the file.
    switch (update_program(shown, item)) {
    case ShownChange::WRITTEN:
        note_own_change(state.change_count);
        break;
    case ShownChange::FAILED:
        item = shown;
        break;
    case ShownChange::CATALOGUE_CHANGED:
        reread_keeping(state, shown);
        break;
    }
}

// One key of the window; true when the window is to close.
bool handle_key(MenuState& state, bool& chosen) {
    Key key = read_key();
    if (key == KEY_ESC) {
        return true;
    }
    // Another program changed the list since it was read: read again, and the key is not
    // acted on when the selected entry is gone.
    if (noted_change_count() != state.change_count && !list_as_shown(state)) {
        bool selected = state.count > 0;
        ProgramItem wanted = selected ? state.list[remembered.selected] : ProgramItem{};
        bool kept = reread_keeping(state, wanted) || !selected;
        if (!kept || !state.open) {
            return !state.open;
        }
    }
    if (key == KEY_ENTER) {
        if (state.count == 0) {
            return false;
        }
        ProgramItem& item = state.list[remembered.selected];
        if (state.mode == PROGRAM_MENU_EDIT) {
            edit_entry(state, item);
            return false;
        }
        std::strcpy(state.chosen_command, item.command);
        chosen = true;
        return true;
    }
    if (!key.extended()) {
        return false;
    }
    PageMove move = page_move_of(key, false);
    if (move != PageMove::NONE) {
        int moved = paged_position(remembered.selected, move, {.last = state.count - 1});
        if (moved != remembered.selected) {
            select(state, static_cast<int16_t>(moved));
        }
    } else if (key == KEY_F7) {
        add_entry(state);
    } else if (key == KEY_F8) {
        delete_entry(state);
    } else if (key == KEY_F10) {
        confirm_quit();
    }
    return !state.open;
}

} // namespace

void program_menu(int mode) {
    size_t list_bytes = sizeof(ProgramItem) * PROGRAM_MENU_CAPACITY;
    auto* list = static_cast<ProgramItem*>(mem_alloc(list_bytes));
    if (!list) {
        message_box("Not enough memory for this option !", "", "");
        return;
    }
    std::memset(list, 0, list_bytes);
    uint64_t changes = noted_change_count();
    MenuState state{list,   load_program_list(list, PROGRAM_MENU_CAPACITY), mode, {}, false, "",
                    changes};
    if (mode == PROGRAM_MENU_RUN && state.count == 0) {
        message_box(" The list of programs is empty !", "", "");
        mem_free(list);
        return;
    }
    // The file may have been changed from outside since the last opening.
    remembered.selected = std::clamp<int16_t>(
        remembered.selected, 0, std::max<int16_t>(static_cast<int16_t>(state.count - 1), 0));
    state.open = draw_program_window(state.window, mode, state.count);
    if (!state.open) {
        message_box("  Not enough memory for this option !", "", "");
        load_window_rect(state.window.caller);
        mem_free(list);
        return;
    }
    draw_program_items(list, state.count);
    bool chosen = false;
    bool closing = false;
    while (!closing && !quit_requested()) {
        show_quit_hint();
        if (state.count > 0) {
            draw_program_item_highlighted(list, remembered.selected);
        }
        closing = handle_key(state, chosen);
    }
    if (state.open) {
        close_program_window(state.window, state.count);
    }
    mem_free(list);
    if (chosen) {
        run_program_command(state.chosen_command);
    }
    show_main_hints();
}

void execute_program() {
    program_menu(PROGRAM_MENU_RUN);
}

void modify_program_menu() {
    program_menu(PROGRAM_MENU_EDIT);
}

int16_t selected_program() {
    return remembered.selected;
}

void reset_program_menu_state() {
    remembered.reset();
}
