// Saving the settings in force into the program folder's settings file, as Save settings on
// exit, the end of the run and a visit to DOS do.
#pragma once

// Writes the file whole under the change lock. A disk error is reported and the caller goes
// on (the program still ends after a quit).
void save_settings();
