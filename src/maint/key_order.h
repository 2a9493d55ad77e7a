// The order of the sort keys (disk IDs): keys that begin with a number come first, by that
// number; the others by their text, where a number after a common start counts by value.
#pragma once

// Negative when key a comes before key b, 0 when they are equal, positive when after.
int compare_keys(const char* a, const char* b);
