// The standard streams of a command run from a shell or a script, without the screen.
#pragma once

// True when standard error goes to a terminal, where a progress line may be redrawn.
bool standard_error_is_terminal();
// Output to a pipe whose reader has gone (`| head`) ends the program at once and quietly,
// as it does for the usual tools, even when the caller had that signal ignored.
void end_quietly_on_closed_pipe();
