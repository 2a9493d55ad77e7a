// Work on a large file split into parts, one thread for each part, for the passes over a whole
// catalogue that the reading alone does not bound.
#pragma once

#include <cstddef>
#include <functional>

// Runs work(part) for parts 0 to parts - 1, each on a thread of its own but the first, which
// runs on the caller's; the first failure of any is thrown here once all have ended.
void for_each_part(size_t parts, const std::function<void(size_t part)>& work);
