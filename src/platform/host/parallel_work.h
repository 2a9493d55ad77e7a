// Work spread over a few threads that live as long as the process, begun while the caller
// goes on with its own: for reading and hashing many files at once, where one thread would
// wait for each read in turn. The threads are started by the first work that can use them,
// never in a program that gives them none.
#pragma once

#include <cstddef>
#include <functional>

// The threads beside the caller's that may share work; 0 on a single processor.
size_t parallel_workers();

// Begins calling work(item, lane) once for every item in [0, items) on the threads beside
// the caller's, at most `lanes - 1` of them, as lanes 1 and up, and returns at once. Lane 0
// is the caller's, when it finishes the work. Each lane is on one thread at a time. A start
// first finishes the work before it. `work` must not throw. Work is started and finished
// by one thread.
void start_parallel_work(size_t items, size_t lanes,
                         std::function<void(size_t item, size_t lane)> work);
// Does what is left of the work started last here, as lane 0, and returns when every call
// of it has returned.
void finish_parallel_work();
