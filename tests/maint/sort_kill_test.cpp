// A sort killed at any moment leaves the file list whole: the old file or the sorted one,
// byte for byte, and nothing else but work files beside it.
#include "maint/maint_session.h"

#include "catalog/records.h"

#include <gtest/gtest.h>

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
// A small block, so the sort makes many passes to be killed in.
constexpr uint32_t SMALL_BLOCK = 16 * (FILE_RECORD_SIZE + 12);

struct SortKillTest : MaintSession {
    // Runs the sort in a child; with a delay, kills it after that long. True when the child
    // ran to its end and reported success.
    bool sort_in_child(std::chrono::microseconds delay, bool kill_it) const {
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
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
    ASSERT_TRUE(sort_in_child({}, false));
    auto whole = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    std::string sorted = read_home_file("QM_FILES.DAT");
    ASSERT_NE(sorted, original);
    ASSERT_EQ(sorted.size(), original.size());
    ASSERT_TRUE(stray_files().empty());

    int left_old = 0;
    std::uniform_int_distribution<long> moment(0, whole.count());
    for (int kill_number = 0; kill_number < KILLS; ++kill_number) {
        write_home_file("QM_FILES.DAT", original);
        sort_in_child(std::chrono::microseconds(moment(random)), true);
        std::string after = read_home_file("QM_FILES.DAT");
        EXPECT_TRUE(after == original || after == sorted) << "kill " << kill_number;
        left_old += after == original ? 1 : 0;
        remove_work_files();
    }
    RecordProperty("kills_before_the_rename", left_old);
}

} // namespace
