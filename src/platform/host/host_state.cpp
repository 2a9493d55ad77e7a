#include "platform/host/host_state.h"

namespace {

HostState host;

} // namespace

void HostState::reset() {
    HostProcess kept = process;
    *this = HostState{};
    process = kept;
}

HostState& host_state() {
    return host;
}
