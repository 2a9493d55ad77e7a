// Advisory whole-file locks (flock) between programs, and a small counter kept in the locked
// file. A lock dies with the program that holds it, so nothing ever waits for a dead one.
#pragma once

#include <cstdint>
#include <vector>

enum class LockMode { SHARED, EXCLUSIVE };

// The lock file at `path`, made (empty) when missing; never followed through a link and not
// handed on to a child program. -1 when it cannot be opened.
int lock_file_open(const char* path);
// The folder at `path`, opened only to be locked as a whole; -1 when it cannot be.
int lock_folder_open(const char* path);
void lock_file_close(int handle);
// Takes the lock without waiting; false when another open of the file holds it in a way
// that excludes `mode`. Changing the mode of a lock already held is not atomic: a failed
// change leaves no lock at all.
bool lock_file_try(int handle, LockMode mode);
void lock_file_release(int handle);
// The other programs that hold a lock on the file (as /proc/locks names them), this one
// left out; empty when none does or the system does not tell.
std::vector<int> lock_file_holders(int handle);
// A second lock on the same file, independent of the first: a record lock on its first
// byte, which belongs to the process (two handles of one program never exclude each other,
// and closing any handle of the file ends it). Taken without waiting, exclusive only.
bool lock_file_try_second(int handle);
void lock_file_release_second(int handle);
// The process that holds the second lock, 0 when none does or the system does not tell.
int lock_file_second_holder(int handle);
// A mark of presence on the file's second byte, also a record lock of the process: each
// program sets it while it uses the file, and one look tells whether another program has
// it set.
bool lock_file_mark_presence(int handle);
bool lock_file_others_present(int handle);
// The counter at the start of the file: 0 for an empty file. A write that fails is false.
uint64_t lock_file_read_counter(int handle);
bool lock_file_write_counter(int handle, uint64_t value);
// Sleeps about `milliseconds` between two tries of a lock.
void lock_file_pause(int milliseconds);
// This program's process number.
int own_process_id();
