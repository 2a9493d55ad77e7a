#include "platform/disk/medium/injected_faults.h"

#include <array>
#include <cstddef>

namespace {

struct FaultSwitch {
    bool armed = false;
    FaultPoint point = FaultPoint::OPEN;
    int nth = 0;
    int error = 0;
    WriteCut cut = WriteCut::NONE;
    bool fired = false;
    std::array<int, FAULT_POINT_COUNT> calls{};
};
FaultSwitch fault_switch;

std::size_t index_of(FaultPoint point) {
    return static_cast<std::size_t>(point);
}

} // namespace

void arm_fault(FaultPoint point, int nth, int error, WriteCut cut) {
    fault_switch = FaultSwitch{true, point, nth, error, cut, false, {}};
}

void disarm_fault() {
    fault_switch = FaultSwitch{};
}

bool fault_armed() {
    return fault_switch.armed;
}

int fault_point_calls(FaultPoint point) {
    return fault_switch.calls[index_of(point)];
}

bool fault_has_fired() {
    return fault_switch.fired;
}

bool write_fault_here(FaultPoint point, int& error, bool& cut_half) {
    if (!fault_switch.armed) {
        return false;
    }
    int call = ++fault_switch.calls[index_of(point)];
    if (point != fault_switch.point || call != fault_switch.nth) {
        return false;
    }
    fault_switch.fired = true;
    error = fault_switch.error;
    cut_half = fault_switch.cut == WriteCut::HALF;
    return true;
}

bool fault_here(FaultPoint point, int& error) {
    bool cut_half = false;
    return write_fault_here(point, error, cut_half);
}
