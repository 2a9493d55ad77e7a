// A switch for tests that makes one call of the file layer fail: the n-th open, read, write,
// seek, rename, fsync or delete of a host file, or the n-th sector read or write of a disk
// image, fails with the errno the test names (a write may first store part of its bytes, as
// a full disk does). Until a test arms it, it only lets every call through.
#pragma once

enum class FaultPoint {
    OPEN,
    READ,
    WRITE,
    SEEK,
    RENAME,
    FSYNC,
    REMOVE,
    SECTOR_READ,
    SECTOR_WRITE,
};
constexpr int FAULT_POINT_COUNT = 9;

enum class WriteCut : bool { NONE, HALF };

// From now on counts the calls at every point, and fails call number `nth` (from 1) at
// `point` with `error`; nth 0 only counts. A failing write stores half its bytes first
// when `cut` says so.
void arm_fault(FaultPoint point, int nth, int error, WriteCut cut = WriteCut::NONE);
void disarm_fault();
// Whether a test has armed it: the counts are then kept, and so calls must come one by one.
bool fault_armed();
// Calls at the point since arming.
int fault_point_calls(FaultPoint point);
// Whether the armed call has come and failed.
bool fault_has_fired();

// Asked by the file layer at each call: true when this one is to fail, with the errno in
// `error`.
bool fault_here(FaultPoint point, int& error);
// The same for a write: `cut_half` tells whether half the bytes go out first.
bool write_fault_here(FaultPoint point, int& error, bool& cut_half);
