// The five menus, their items and the command behind each item.
#include "about/about_box.h"
#include "browse/browse_commands.h"
#include "browse/find_place.h"
#include "config/settings_commands.h"
#include "frame/main_menu.h"
#include "maint/optimize.h"
#include "progmenu/dos_screen.h"
#include "progmenu/program_menu.h"
#include "register/new_disk.h"
#include "register/update_disk.h"
#include "tui/quit_request.h"

namespace {

// Stands in the handler table wherever a separator sits, so the row keeps a callable pointer and
// the commands after it keep their index.
void do_nothing() {}

// Quit from the System menu; the loop ends once the user has said Yes.
void quit_command() {
    // A CommandHandler returns nothing, so the user's answer cannot travel back through this call.
    confirm_quit();
}

// A separator is a full row: it counts in item_count and uses up an index. In System it is row 4,
// which makes Quit row 5, and the handler table has to leave the same gap.
constexpr MenuItem separator() {
    return {"", '#', 0, true, ""};
}

} // namespace

// The numbers of a menu depend on each other. The box spans the items plus a line of frame on each
// side: System has 6 items and rows 1 to 8, and its 14-character texts fill columns 3 to 18. A new
// item therefore moves the bottom row and item_count, and a longer text moves the right column and
// the padding of its neighbours. A hot offset counts from 0 with the leading blank included, so
// the second S of " DOS Screen" is at 5. Hot letters are unique within a menu, which is why some
// items use the letter of their second word.
Menu menus[MENU_COUNT_MAX] = {
    {" System ",
     3,
     1,
     0x1F,
     3,
     1,
     18,
     8,
     6,
     "Shell, About, Quit",
     {{" Execute  F3  ", 'E', 1, false, "Execute program from the program menu"},
      {" DOS Shell    ", 'D', 1, false, "Temporarily exit to DOS"},
      {" DOS Screen   ", 'S', 5, false, "Show DOS screen ,to return press Enter"},
      {" About        ", 'A', 1, false, "Show information about this program"},
      separator(),
      {" Quit     F10 ", 'Q', 1, false, "Exit Tamsolin"}}},
    {" Disk ",
     16,
     1,
     0x20,
     16,
     1,
     30,
     5,
     3,
     "Disk operations",
     {{" Update      ", 'U', 1, false, "Update the data about diskette in the database"},
      {" New disk    ", 'N', 1, false, "Enter a new diskette to the database"},
      {" Optimize    ", 'O', 1, false, "Optimize the database"}}},
    {" Options ",
     27,
     1,
     0x18,
     27,
     1,
     45,
     10,
     8,
     "Information about diskettes",
     {{" List            ", 'L', 1, false, "Show the list of all registered diskettes"},
      {" Find disks      ", 'D', 6, false, "Find disks by keyword in the the disk comment"},
      {" Show disk       ", 'S', 1, false, "Show the list of files on the diskette"},
      {" Check disk      ", 'C', 1, false,
       "Show the list of files on the disk in the current drive"},
      {" Show all        ", 'A', 6, false, "Show the list of all files in the database"},
      separator(),
      {" Find files      ", 'F', 1, false, "Find files in the database "},
      {" Find place      ", 'P', 6, false, "Find the disk with following free disk space"}}},
    {" Config ",
     41,
     1,
     0x2E,
     41,
     1,
     71,
     9,
     7,
     "Configuration of the program",
     {{" Modify program menu         ", 'M', 1, false, "Modify the program menu"},
      {" Change drive                ", 'C', 1, false, "Change the current drive"},
      separator(),
      {" Default drive          :    ", 'D', 1, false, "Set default drive"},
      {" Clock active                ", 'A', 7, false, "Clock ON/OFF"},
      {" Black desktop               ", 'B', 1, false, "Black desktop ON/OFF"},
      {" Save settings on exit       ", 'S', 1, false, "Save settings on exit ON/OFF"}}},
    {" Mouse ",
     54,
     1,
     0x32,
     54,
     1,
     78,
     6,
     4,
     "Mouse control",
     {{" Mouse active          ", 'M', 1, false, "Mouse ON/OFF"},
      separator(),
      {" Hor. resolution       ", 'H', 1, false, "Set the horizontal resolution for mouse"},
      {" Vert. resolution      ", 'V', 1, false, "Set the vertical resolution for mouse"}}},
};

// Rows and columns run parallel to `menus`: the handler at [2][6] is find_files because Find files
// is item 6 of Options, after the separator at 5. Moving an item in one table without the other
// makes it run its neighbour's command. Slots past the listed handlers are null, such as 3 to 8 of
// Disk, so an index must stay below the menu's item_count.
const CommandHandler menu_handlers[MENU_COUNT_MAX][MENU_ITEMS_MAX] = {
    {execute_program, dos_shell, show_dos_screen, show_about, do_nothing, quit_command},
    {update_disk, register_new_disk, optimize_database},
    {show_disk_list, find_disks, show_disk, check_disk, show_all_files, do_nothing, find_files,
     find_place},
    {modify_program_menu, change_drive, do_nothing, change_default_drive, toggle_clock,
     toggle_black_desktop, toggle_save_on_exit},
    {toggle_mouse, do_nothing, set_h_resolution, set_v_resolution},
};
