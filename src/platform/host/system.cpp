#include "platform/host/system.h"

#include "platform/host/host_state.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <unistd.h>

namespace {

// The system copies a file's bytes several times faster into a buffer on a cache line's
// boundary than into one off it.
constexpr std::align_val_t MEMORY_ALIGNMENT{64};

SystemState& system_state() {
    return host_state().system;
}

} // namespace

void keep_dos_handlers(const DosHandlerSet& system, const DosHandlerSet& program) {
    system_state().system_handlers = system;
    system_state().program_handlers = program;
}

DosVersion dos_version() {
    const SystemState& state = system_state();
    if (state.version_set) {
        return state.version_override;
    }
    const char* text = std::getenv("TAMSOLIN_DOS_VERSION");
    DosVersion parsed{5, 0};
    if (text && std::sscanf(text, "%d.%d", &parsed.major, &parsed.minor) == 2) {
        return parsed;
    }
    return {5, 0};
}

void set_dos_version(int major, int minor) {
    system_state().version_set = true;
    system_state().version_override = {major, minor};
}

uint32_t free_memory() {
    long long budget = system_state().memory_budget;
    if (budget >= 0) {
        return static_cast<uint32_t>(budget > 0xFFFFFFFFLL ? 0xFFFFFFFFLL : budget);
    }
    const char* text = std::getenv("TAMSOLIN_FREE_MEMORY");
    if (text) {
        return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
    }
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long page_size = sysconf(_SC_PAGESIZE);
    if (pages < 0 || page_size < 0) {
        return 0xFFFFFFFFu;
    }
    unsigned long long bytes =
        static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(page_size);
    return bytes > 0xFFFFFFFFULL ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
}

void* mem_alloc(size_t size) {
    long long& budget = system_state().memory_budget;
    if (budget >= 0) {
        if (static_cast<long long>(size) > budget) {
            return nullptr;
        }
        budget -= static_cast<long long>(size);
    }
    return ::operator new(size, MEMORY_ALIGNMENT, std::nothrow);
}

void mem_free(void* block) {
    ::operator delete(block, MEMORY_ALIGNMENT);
}

void set_memory_budget(long long bytes) {
    system_state().memory_budget = bytes;
}

std::string host_env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

DosHandlerSet dos_get_handlers() {
    return system_state().handlers;
}

void dos_set_handlers(const DosHandlerSet& set) {
    system_state().handlers = set;
}

void swap_dos_handlers() {
    SystemState& state = system_state();
    dos_set_handlers(state.system_set_next ? state.system_handlers : state.program_handlers);
    state.system_set_next = !state.system_set_next;
}

bool raise_critical_error(int error_code, int drive) {
    CriticalErrorHandler handler = system_state().handlers.critical_error;
    if (!handler) {
        return false;
    }
    uint16_t device_info = static_cast<uint16_t>(drive & DEVICE_INFO_DRIVE);
    return handler(error_code, device_info) == CRIT_ANSWER_RETRY;
}
