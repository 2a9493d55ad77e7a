#include "platform/terminal/clock.h"

#include "platform/terminal/video.h"

#include <ctime>
#include <sys/time.h>

namespace {

ClockState bios_clock;

uint32_t host_tick_count() {
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm local{};
    time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    uint64_t micros =
        (static_cast<uint64_t>(local.tm_hour) * 3600 + static_cast<uint64_t>(local.tm_min) * 60 +
         static_cast<uint64_t>(local.tm_sec)) *
            1000000ULL +
        static_cast<uint64_t>(now.tv_usec);
    // 1193180 / 65536 ticks a second, as the timer chip counts them.
    return static_cast<uint32_t>(micros * 1193180ULL / 65536ULL / 1000000ULL);
}

} // namespace

void no_tick_handler() {}

void ClockState::reset() {
    *this = ClockState{};
}

ClockState& clock_state() {
    return bios_clock;
}

uint32_t bios_tick_count() {
    return bios_clock.headless_fixed ? bios_clock.headless_ticks : host_tick_count();
}

TickHandler get_tick_vector() {
    return bios_clock.tick_vector;
}

void set_tick_vector(TickHandler handler) {
    bios_clock.tick_vector = handler ? handler : no_tick_handler;
}

void run_elapsed_ticks() {
    uint32_t now = bios_tick_count();
    if (!bios_clock.last_run_valid) {
        bios_clock.last_run_valid = true;
        bios_clock.last_run_tick = now;
        bios_clock.tick_vector();
        return;
    }
    // Midnight resets the count; a jump backwards counts as one tick.
    uint32_t elapsed = now >= bios_clock.last_run_tick ? now - bios_clock.last_run_tick : 1;
    if (elapsed > 64) {
        elapsed = 64; // after a long pause (a child program) do not replay every tick
    }
    bios_clock.last_run_tick = now;
    for (uint32_t i = 0; i < elapsed; ++i) {
        bios_clock.tick_vector();
    }
}

DosDate dos_get_date() {
    time_t now = time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void headless_set_ticks(uint32_t ticks) {
    bios_clock.headless_fixed = true;
    bios_clock.headless_ticks = ticks;
}

void headless_run_ticks(int count) {
    bios_clock.headless_fixed = true;
    for (int i = 0; i < count; ++i) {
        ++bios_clock.headless_ticks;
        bios_clock.tick_vector();
    }
}
