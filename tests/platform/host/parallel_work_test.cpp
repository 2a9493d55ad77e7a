// Work started on the pool's threads is done once per item, each lane on one thread, the
// caller's lane on the caller's thread, and a start or a finish leaves nothing running.
#include "platform/host/parallel_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// Records which items ran and on which threads each lane ran; the checks read it without the lock,
// once the work has finished.
struct Calls {
    std::mutex mutex;
    std::vector<int> per_item;
    std::map<size_t, std::set<std::thread::id>> threads_of_lane;

    explicit Calls(size_t items) : per_item(items, 0) {}
    // Lanes call this at the same time, so both the counts and the map are changed under the
    // mutex.
    void note(size_t item, size_t lane) {
        std::lock_guard lock(mutex);
        ++per_item[item];
        threads_of_lane[lane].insert(std::this_thread::get_id());
    }
};

TEST(ParallelWork, EveryItemOnceEachLaneOnOneThreadTheCallersLaneOnTheCaller) {
    // The sizes include no work at all and fewer items than lanes, such as 2 items on 8 lanes.
    for (size_t items : {0u, 1u, 2u, 7u, 500u}) {
        for (size_t lanes : {1u, 2u, 8u}) {
            Calls calls(items);
            start_parallel_work(items, lanes,
                                [&](size_t item, size_t lane) { calls.note(item, lane); });
            // The work holds a reference to calls, so it must finish before calls goes out of
            // scope.
            finish_parallel_work();
            for (size_t item = 0; item < items; ++item) {
                EXPECT_EQ(calls.per_item[item], 1) << items << " items, item " << item;
            }
            // A lane that took no item has no entry here and is not checked.
            for (const auto& [lane, threads] : calls.threads_of_lane) {
                EXPECT_LT(lane, std::max<size_t>(lanes, 1));
                // Lane 0 is the caller's and the workers' lanes follow it, so the highest lane
                // number may equal the number of workers.
                EXPECT_LE(lane, parallel_workers());
                EXPECT_EQ(threads.size(), 1u) << "lane " << lane;
                if (lane == 0) {
                    EXPECT_EQ(*threads.begin(), std::this_thread::get_id());
                } else {
                    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
                }
            }
        }
    }
}

TEST(ParallelWork, AStartFinishesTheWorkBeforeIt) {
    std::atomic<int> first_done{0};
    start_parallel_work(100, 2, [&](size_t, size_t) {
        // Yielding draws the first work out, making it likelier to be still running at the second
        // start.
        std::this_thread::yield();
        ++first_done;
    });
    std::atomic<int> second_done{0};
    start_parallel_work(10, 2, [&](size_t, size_t) { ++second_done; });
    EXPECT_EQ(first_done, 100) << "the first work was not finished by the second start";
    finish_parallel_work();
    EXPECT_EQ(second_done, 10);
    finish_parallel_work(); // with nothing started, nothing to do
    EXPECT_EQ(second_done, 10);
}

} // namespace
