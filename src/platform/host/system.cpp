#include "platform/host/system.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <unistd.h>

namespace {

// The system copies a file's bytes several times faster into a buffer on a cache line's
// boundary than into one off it.
constexpr std::align_val_t MEMORY_ALIGNMENT{64};

bool version_set = false;
DosVersion version_override{5, 0};
long long memory_budget = -1;

DosHandlerSet handlers{nullptr, nullptr, nullptr};
bool system_set_next = true;
DosHandlerSet system_handlers{nullptr, nullptr, nullptr};
DosHandlerSet program_handlers{nullptr, nullptr, nullptr};

} // namespace

void keep_dos_handlers(const DosHandlerSet& system, const DosHandlerSet& program) {
    system_handlers = system;
    program_handlers = program;
}

DosVersion dos_version() {
    if (version_set) {
        return version_override;
    }
    const char* text = std::getenv("TAMSOLIN_DOS_VERSION");
    DosVersion parsed{5, 0};
    if (text && std::sscanf(text, "%d.%d", &parsed.major, &parsed.minor) == 2) {
        return parsed;
    }
    return {5, 0};
}

void set_dos_version(int major, int minor) {
    version_set = true;
    version_override = {major, minor};
}

uint32_t free_memory() {
    if (memory_budget >= 0) {
        return static_cast<uint32_t>(memory_budget > 0xFFFFFFFFLL ? 0xFFFFFFFFLL : memory_budget);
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
    if (memory_budget >= 0) {
        if (static_cast<long long>(size) > memory_budget) {
            return nullptr;
        }
        memory_budget -= static_cast<long long>(size);
    }
    return ::operator new(size, MEMORY_ALIGNMENT, std::nothrow);
}

void mem_free(void* block) {
    ::operator delete(block, MEMORY_ALIGNMENT);
}

void set_memory_budget(long long bytes) {
    memory_budget = bytes;
}

std::string host_env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

DosHandlerSet dos_get_handlers() {
    return handlers;
}

void dos_set_handlers(const DosHandlerSet& set) {
    handlers = set;
}

void swap_dos_handlers() {
    dos_set_handlers(system_set_next ? system_handlers : program_handlers);
    system_set_next = !system_set_next;
}

bool raise_critical_error(int error_code, int drive) {
    if (!handlers.critical_error) {
        return false;
    }
    uint16_t device_info = static_cast<uint16_t>(drive & DEVICE_INFO_DRIVE);
    return handlers.critical_error(error_code, device_info) == CRIT_ANSWER_RETRY;
}
