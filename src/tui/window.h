// Windows that save the cells under them, and whole-screen save and restore.
#pragma once

#include <cstdint>

constexpr int SAVE_AREA_SIZE = 800;
constexpr int SCREEN_SAVE_SIZE = 4004;

// Where the dialogs (dialog) and the progress windows and pickers (work) keep the cells
// under them, SAVE_AREA_SIZE bytes each: set up at start-up, so opening one needs no memory.
struct SaveAreas {
    uint8_t* dialog = nullptr;
    uint8_t* work = nullptr;
};
const SaveAreas& save_areas();
void set_save_areas(const SaveAreas& areas);

// Saves the current window's cells and fills it; nullptr (nothing drawn) when memory
// runs out.
uint8_t* open_box(uint8_t fill, uint8_t attribute);
void close_box(uint8_t* buffer);
void open_box_in(uint8_t fill, uint8_t attribute, uint8_t* buffer);
void close_box_in(const uint8_t* buffer);
// Releases a buffer of open_box without putting its cells back.
void release_box(uint8_t* buffer);

uint8_t* save_screen();
void restore_screen(uint8_t* buffer);

// The DOS screen while the program's own shows, a save_screen buffer: the screen found at
// start, after each visit to DOS the screen left there. Put back when the program ends.
struct DosScreen {
    uint8_t* saved = nullptr;
};
// Keeps a save_screen buffer as the DOS screen; the one kept before must have been taken.
void keep_dos_screen(uint8_t* saved);
// The DOS screen kept, nullptr when none is; it is no longer kept.
uint8_t* take_dos_screen();
// The DOS screen kept, still kept.
const uint8_t* kept_dos_screen();
