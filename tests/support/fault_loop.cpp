#include "support/fault_loop.h"

#include "platform/terminal/keyboard.h"
#include "support/headless_session.h"
#include "support/key_script.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

namespace {

// Esc answers whatever a failure puts in the way: a message, a question, a retry.
constexpr int SPARE_KEYS = 16;
const int ERRORS[] = {EIO, ENOSPC, EACCES};
const char* const FAILURE_TEXTS[] = {"Disk operation error", "is not ready", "write-protected",
                                     "write protected",      "interrupted",  "Cannot create",
                                     "Cannot open"};

const char* point_name(FaultPoint point) {
    switch (point) {
    case FaultPoint::OPEN:
        return "open";
    case FaultPoint::READ:
        return "read";
    case FaultPoint::WRITE:
        return "write";
    case FaultPoint::SEEK:
        return "seek";
    case FaultPoint::RENAME:
        return "rename";
    case FaultPoint::FSYNC:
        return "fsync";
    case FaultPoint::REMOVE:
        return "delete";
    case FaultPoint::SECTOR_READ:
        return "sector read";
    case FaultPoint::SECTOR_WRITE:
        return "sector write";
    }
    return "?";
}

std::string whole_screen() {
    std::string screen;
    for (int row = 0; row < 25; ++row) {
        screen += HeadlessSession::row_text(row) + "\n";
    }
    return screen;
}

// Once set, it stays set for the rest of the run, since a message may be gone again by the next
// key.
bool told = false; // a failure message was on the screen at some key

void look_for_failure_message() {
    std::string screen = whole_screen();
    for (const char* text : FAILURE_TEXTS) {
        told = told || screen.find(text) != std::string::npos;
    }
}

void type_spare_keys() {
    for (int i = 0; i < SPARE_KEYS; ++i) {
        type_watched_key(KEY_ESC);
    }
}

// Runs the command; false when it was still waiting for keys when they ran out.
bool run_to_its_end(const FaultCommand& command) {
    try {
        command.run();
    } catch (const KeyQueueExhausted&) {
        return false;
    }
    return true;
}

} // namespace

void type_watched_key(Key key) {
    // The check is queued before its key, so it sees the screen that the key is about to answer.
    headless_push_action(look_for_failure_message);
    type_key(key);
}

void type_watched_text(const std::string& text) {
    for (char c : text) {
        type_watched_key(char_key(c));
    }
}

std::vector<FaultPoint> host_file_points() {
    return {FaultPoint::OPEN,   FaultPoint::READ,  FaultPoint::WRITE, FaultPoint::SEEK,
            FaultPoint::RENAME, FaultPoint::FSYNC, FaultPoint::REMOVE};
}

std::vector<FaultPoint> all_fault_points() {
    std::vector<FaultPoint> points = host_file_points();
    points.push_back(FaultPoint::SECTOR_READ);
    points.push_back(FaultPoint::SECTOR_WRITE);
    return points;
}

FaultFigures inject_every_failure(const FaultCommand& command,
                                  const std::vector<FaultPoint>& points) {
    FaultFigures figures;
    told = false;
    command.prepare();
    type_spare_keys();
    arm_fault(FaultPoint::OPEN, 0, 0);
    EXPECT_TRUE(run_to_its_end(command)) << "the command alone";
    std::vector<int> calls;
    for (FaultPoint point : points) {
        calls.push_back(fault_point_calls(point));
    }
    disarm_fault();
    headless_clear_keys();
    EXPECT_FALSE(told) << "a failure message without a failure";
    const std::string screen_after = whole_screen();
    command.check("no failure");

    for (size_t p = 0; p < points.size(); ++p) {
        for (int nth = 1; nth <= calls[p]; ++nth) {
            int error = ERRORS[nth % 3];
            WriteCut cut =
                points[p] == FaultPoint::WRITE && nth % 2 == 0 ? WriteCut::HALF : WriteCut::NONE;
            char what[96];
            std::snprintf(what, sizeof what, "%s %d of %d failing with errno %d%s",
                          point_name(points[p]), nth, calls[p], error,
                          cut == WriteCut::HALF ? " after half the bytes" : "");
            told = false;
            command.prepare();
            type_spare_keys();
            arm_fault(points[p], nth, error, cut);
            bool ended = run_to_its_end(command);
            bool fired = fault_has_fired();
            disarm_fault();
            headless_clear_keys();
            EXPECT_TRUE(ended) << what << ": the command did not return";
            EXPECT_EQ(whole_screen(), screen_after) << what << ": the screen was left wrong";
            bool as_without_failure = command.check(what);
            EXPECT_TRUE(!fired || told || as_without_failure) << what << ": the user was not told";
            figures.injected += fired ? 1 : 0;
            figures.told += fired && told ? 1 : 0;
        }
    }
    return figures;
}
