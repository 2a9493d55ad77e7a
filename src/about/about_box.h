// The About box: eleven lines about the program in a framed window, closed with Enter. A
// short hidden sequence typed meanwhile shows one more message.
#pragma once

// Ordinary characters, kept plain.
constexpr char ABOUT_HIDDEN_SEQUENCE[] = "floppy";

void show_about();
