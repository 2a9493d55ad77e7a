// How a program tells that it waits for the catalogue held by another: before the screen is
// taken and in the verbs, one line on standard error; in the menu program, WAIT in the
// status field until the wait is over.
#pragma once

void tell_catalogue_wait_on_standard_error(bool waiting, int holder_pid);
void show_catalogue_wait_on_screen(bool waiting, int holder_pid);
