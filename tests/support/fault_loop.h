// Every failure point of a command in turn: the command runs once to count the calls it makes
// at each point of the file layer, then once for every one of those calls with that call
// failing (EIO, ENOSPC and EACCES by turns; writes also cut short). After each run the test's
// check looks at the files, and the loop itself checks that the user was told and that the
// screen is as a run without failure leaves it.
#pragma once

#include "platform/disk/medium/injected_faults.h"
#include "platform/terminal/key.h"

#include <functional>
#include <string>
#include <vector>

struct FaultCommand {
    // Puts the files back as they were and types the keys of a run without failure.
    std::function<void()> prepare;
    std::function<void()> run;
    // Looks at the files after a run; `what` names the failure for the messages. True when
    // the run ended as one without failure does: a failure the program got over by itself
    // (a read tried again) needs no message.
    std::function<bool(const std::string& what)> check;
};

struct FaultFigures {
    int injected = 0; // runs with one call failing
    int told = 0;     // of them, runs where the user saw a failure message
};

// Keys for `prepare`, typed one at a time while the program waits, each after a look at the
// screen for a failure message.
void type_watched_text(const std::string& text);
void type_watched_key(Key key);

FaultFigures inject_every_failure(const FaultCommand& command,
                                  const std::vector<FaultPoint>& points);
// The points of host files, and those of a disk image's sectors besides.
std::vector<FaultPoint> host_file_points();
std::vector<FaultPoint> all_fault_points();
