// Running an operation on a disk or the catalogue: WAIT on the bottom bar while it runs,
// READY again however it ends, and a failure (already told to the user) ending only it.
#pragma once

#include "platform/disk/medium/disk_error.h"
#include "tui/dialogs.h"

#include <utility>

// Shows WAIT for its lifetime.
struct BusyIndicator {
    BusyIndicator();
    ~BusyIndicator();
    BusyIndicator(const BusyIndicator&) = delete;
    BusyIndicator& operator=(const BusyIndicator&) = delete;
};

// Whether the whole operation shows WAIT; one that asks the user questions on the way
// shows it only around its own disk steps.
enum class Busy : bool { HIDDEN, SHOWN };

// Runs work(); false when a disk failure abandoned it.
template <typename Work>
bool run_disk_operation(Work&& work, Busy busy = Busy::SHOWN) {
    try {
        if (busy == Busy::SHOWN) {
            BusyIndicator indicator;
            std::forward<Work>(work)();
        } else {
            std::forward<Work>(work)();
        }
    } catch (const DiskOperationAbandoned&) {
        return false;
    }
    return true;
}

// How a change made from what a view showed ended: written; failed on a disk error (reported
// already); or refused, nothing written, because another program had changed what the view
// showed (told to the user with " The catalogue was changed by another program ! ").
enum class ShownChange { WRITTEN, FAILED, CATALOGUE_CHANGED };

// Runs work() as one disk operation, which `Refusal`, thrown by the check that the records
// still hold what the view showed, ends as catalogue_changed.
template <typename Refusal, typename Work>
ShownChange run_refusable_change(Work&& work, Busy busy = Busy::SHOWN) {
    bool refused = false;
    bool done = run_disk_operation(
        [&] {
            try {
                std::forward<Work>(work)();
            } catch (const Refusal&) {
                refused = true;
            }
        },
        busy);
    if (refused) {
        tell_catalogue_changed();
        return ShownChange::CATALOGUE_CHANGED;
    }
    return done ? ShownChange::WRITTEN : ShownChange::FAILED;
}
