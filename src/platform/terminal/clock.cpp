#include "platform/terminal/clock.h"

#include "platform/terminal/video.h"

#include <ctime>
#include <sys/time.h>

namespace {

void no_tick_handler() {}

TickHandler tick_vector = no_tick_handler;
bool headless_fixed = false;
uint32_t headless_ticks = 0;
uint32_t last_run_tick = 0;
bool last_run_valid = false;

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

uint32_t bios_tick_count() {
    return headless_fixed ? headless_ticks : host_tick_count();
}

TickHandler get_tick_vector() {
    return tick_vector;
}

void set_tick_vector(TickHandler handler) {
    tick_vector = handler ? handler : no_tick_handler;
}

void run_elapsed_ticks() {
    uint32_t now = bios_tick_count();
    if (!last_run_valid) {
        last_run_valid = true;
        last_run_tick = now;
        tick_vector();
        return;
    }
    // Midnight resets the count; a jump backwards counts as one tick.
    uint32_t elapsed = now >= last_run_tick ? now - last_run_tick : 1;
    if (elapsed > 64) {
        elapsed = 64; // after a long pause (a child program) do not replay every tick
    }
    last_run_tick = now;
    for (uint32_t i = 0; i < elapsed; ++i) {
        tick_vector();
    }
}

DosDate dos_get_date() {
    time_t now = time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void headless_set_ticks(uint32_t ticks) {
    headless_fixed = true;
    headless_ticks = ticks;
}

void headless_run_ticks(int count) {
    headless_fixed = true;
    for (int i = 0; i < count; ++i) {
        ++headless_ticks;
        tick_vector();
    }
}
