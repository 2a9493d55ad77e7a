// A sort killed at any moment leaves the file list whole: the old file or the sorted one,
// byte for byte, and nothing else but work files beside it.
#include "maint/maint_session.h"

#include "catalog/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int RECORDS = 3000;
constexpr int KILLS = 56;
// The most kills spent finding the short time between the rename and the end, and how close
// two moments there may come before the search widens again (scheduling blurs them).
constexpr int CLOSING_IN_KILLS = 400;
constexpr long CLOSEST = 20;
// A small block, so the sort makes many passes to be killed in.
constexpr uint32_t SMALL_BLOCK = 16 * (FILE_RECORD_SIZE + 12);

// How a sort run in a child ended: on its own (the kill, if any, came too late) or by the kill.
enum class SortEnd { SUCCEEDED, FAILED, KILLED };

struct SortKillTest : MaintSession {
    // Runs the sort in a child; with a delay, kills it after that long.
    SortEnd sort_in_child(std::chrono::microseconds delay, bool kill_it) const {
        pid_t child = fork();
        if (child == 0) {
            _exit(sort_on_disk("QM_FILES.DAT", FILE_RECORD_SIZE, FILE_DISK_ID, SMALL_BLOCK) ? 0
                                                                                            : 1);
        }
        if (kill_it) {
            std::this_thread::sleep_for(delay);
            kill(child, SIGKILL);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (WIFSIGNALED(status)) {
            return SortEnd::KILLED;
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? SortEnd::SUCCEEDED : SortEnd::FAILED;
    }
};

TEST_F(SortKillTest, TheFileListIsTheOldOrTheSortedOneAtEveryMoment) {
    std::mt19937 random(1991);
    for (int i = 0; i < RECORDS; ++i) {
        std::string id = std::to_string(random() % 400);
        add_file(("F" + std::to_string(i)).c_str(), id.c_str(), 1, 0, "");
    }
    std::string original = read_home_file("QM_FILES.DAT");

    auto start = Clock::now();
    ASSERT_EQ(sort_in_child({}, false), SortEnd::SUCCEEDED);
    auto whole = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    std::string sorted = read_home_file("QM_FILES.DAT");
    ASSERT_NE(sorted, original);
    ASSERT_EQ(sorted.size(), original.size());
    ASSERT_TRUE(stray_files().empty());

    // Where the kills landed: amid the work the old file stands with work files beside it,
    // after the rename the sorted one while the work files are still being deleted.
    int killed_in_work = 0;
    int killed_after_rename = 0;
    auto kill_at = [&](std::chrono::microseconds delay, const std::string& what) {
        write_home_file("QM_FILES.DAT", original);
        SortEnd end = sort_in_child(delay, true);
        std::string after = read_home_file("QM_FILES.DAT");
        EXPECT_TRUE(after == original || after == sorted) << what;
        if (end == SortEnd::KILLED) {
            bool in_work = after == original && !stray_files().empty();
            killed_in_work += in_work ? 1 : 0;
            killed_after_rename += after == sorted ? 1 : 0;
        }
        remove_work_files();
        return end == SortEnd::KILLED && after == original;
    };
    std::uniform_int_distribution<long> moment(0, whole.count());
    for (int kill_number = 0; kill_number < KILLS; ++kill_number) {
        kill_at(std::chrono::microseconds(moment(random)), "kill " + std::to_string(kill_number));
    }
    // The time after the rename is short: home in on it, the latest kill that left the old
    // file below and the earliest that did not above, until a kill lands in it.
    long below = 0;
    long above = 2 * whole.count();
    for (int step = 0; killed_after_rename == 0 && step < CLOSING_IN_KILLS; ++step) {
        long middle = (below + above) / 2;
        bool old = kill_at(std::chrono::microseconds(middle), "closing in " + std::to_string(step));
        (old ? below : above) = middle;
        if (above - below < CLOSEST) {
            below = std::max(0L, below - CLOSEST);
            above += CLOSEST;
        }
    }
    EXPECT_GT(killed_in_work, 0) << "no kill landed in the sort's work";
    EXPECT_GT(killed_after_rename, 0) << "no kill landed after the rename";
    RecordProperty("kills_in_the_work", killed_in_work);
    RecordProperty("kills_after_the_rename", killed_after_rename);
}

} // namespace
