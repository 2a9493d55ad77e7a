// Handing the whole screen to DOS and taking it back: the DOS screen (kept_dos_screen)
// is shown while a child, the shell or DOS Screen has it, and afterwards it holds the
// latest DOS screen again.
#pragma once

#include <cstdint>

// Saves our screen, stops the clock and shows the DOS screen. Our saved screen, or nullptr
// after "Not enough memory for this option !" (nothing else happened then).
uint8_t* enter_dos_screen();
// Keeps the DOS screen as it is now and puts our saved screen back. The clock is not
// restarted here: a message may still be due.
void leave_dos_screen(uint8_t* ours);
// Reads keys until Enter; every other key is dropped.
void wait_for_enter();

void show_dos_screen();
void dos_shell();
