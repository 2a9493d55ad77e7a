// The user's decision to end the program. Once made, every loop returns to the main menu,
// which then ends.
#pragma once

// Asks "  Are you sure ? "; true, and the request kept, on Yes.
bool confirm_quit();
bool quit_requested();
// Forgets a request, for a new run of the main menu.
void clear_quit_request();
