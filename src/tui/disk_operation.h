// Running an operation on a disk or the catalogue: WAIT on the bottom bar while it runs,
// READY again however it ends, and a failure (already told to the user) ending only it.
#pragma once

#include "platform/disk/disk_error.h"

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
enum class Busy : bool { hidden, shown };

// Runs work(); false when a disk failure abandoned it.
template <typename Work>
bool run_disk_operation(Work&& work, Busy busy = Busy::shown) {
    try {
        if (busy == Busy::shown) {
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
