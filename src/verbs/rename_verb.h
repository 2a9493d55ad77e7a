// tamsolin rename: a registered disk given another ID, everywhere the catalogue holds it and
// on the marker of its remembered source.
#pragma once

#include <string>

// Returns the exit code: 0 when the disk was renamed, 1 when OLD is no registered disk or
// the change failed, 2 for an ID that is not one or a NEW that another disk has.
int run_rename_verb(const std::string& old_word, const std::string& new_word);
