#include "platform/host/parallel_work.h"

#include "platform/host/host_state.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Waking more threads for a diskette's worth of files costs more than they save.
constexpr size_t MOST_WORKERS = 1;
// How long a thread done with its work looks out for more before it sleeps: waking a
// sleeping one costs about as much as the work of a diskette, and a batch of diskettes
// brings the next within a few milliseconds.
constexpr auto LOOK_OUT_TIME = std::chrono::milliseconds(5);

} // namespace

// The host's state holds the one pool.
struct WorkerPool {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::vector<std::thread> threads;
    // The work under way; a thread joins it while lanes are still open.
    std::function<void(size_t, size_t)> work;
    size_t items = 0;
    std::atomic<size_t> next{0};
    size_t open_lanes = 0; // lanes beyond the caller's still to be taken
    size_t lanes_taken = 0;
    size_t busy = 0;     // pool threads inside the work
    size_t sleepers = 0; // threads waiting to be woken
    std::atomic<uint64_t> round{0};

    void take_items(size_t lane) {
        for (size_t item = next++; item < items; item = next++) {
            work(item, lane);
        }
    }

    void look_out(uint64_t seen) {
        auto until = std::chrono::steady_clock::now() + LOOK_OUT_TIME;
        while (round == seen && std::chrono::steady_clock::now() < until) {
            std::this_thread::yield();
        }
    }

    void serve() {
        uint64_t seen = 0;
        std::unique_lock lock(mutex);
        for (;;) {
            lock.unlock();
            look_out(seen);
            lock.lock();
            ++sleepers;
            wake.wait(lock, [&] { return round != seen; });
            --sleepers;
            seen = round;
            if (open_lanes == 0) {
                continue;
            }
            --open_lanes;
            size_t lane = ++lanes_taken;
            ++busy;
            lock.unlock();
            take_items(lane);
            lock.lock();
            if (--busy == 0) {
                finished.notify_all();
            }
        }
    }
};

namespace {

// Never destroyed: work still under way while the program ends must find its threads, and
// the threads must find the pool, until the process is gone. Made by the first work, which
// comes from the one thread that starts and finishes work.
WorkerPool& pool() {
    WorkerPool*& made = host_state().process.workers;
    if (made == nullptr) {
        made = new WorkerPool;
    }
    WorkerPool* started = made;
    std::lock_guard lock(started->mutex);
    if (started->threads.empty()) {
        for (size_t i = 0; i < parallel_workers(); ++i) {
            started->threads.emplace_back([started] { started->serve(); });
        }
    }
    return *started;
}

} // namespace

size_t parallel_workers() {
    // hardware_concurrency says 0 when it cannot tell: then the caller works alone.
    static const size_t workers =
        std::clamp<size_t>(std::thread::hardware_concurrency(), 1, MOST_WORKERS + 1) - 1;
    return workers;
}

void start_parallel_work(size_t items, size_t lanes,
                         std::function<void(size_t item, size_t lane)> work) {
    WorkerPool& threads = pool();
    finish_parallel_work();
    {
        std::lock_guard lock(threads.mutex);
        threads.work = std::move(work);
        threads.items = items;
        threads.next = 0;
        threads.open_lanes = std::min({lanes > 0 ? lanes - 1 : 0, threads.threads.size(), items});
        threads.lanes_taken = 0;
        ++threads.round;
        if (threads.sleepers == 0) {
            return; // the threads are looking out and find the work themselves
        }
    }
    threads.wake.notify_all();
}

void finish_parallel_work() {
    WorkerPool& threads = pool();
    if (!threads.work) {
        return;
    }
    threads.take_items(0);
    std::unique_lock lock(threads.mutex);
    // Closed first: a thread that wakes only now finds nothing to join.
    threads.open_lanes = 0;
    threads.finished.wait(lock, [&] { return threads.busy == 0; });
    threads.work = nullptr;
}
