#include "support/kill_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr auto LONGEST_RUN = std::chrono::seconds(20);

} // namespace

bool run_in_child(const std::function<void()>& work, const Microseconds* kill_after, int signal) {
    pid_t child = fork();
    if (child == 0) {
        work();
        _exit(0);
    }
    if (kill_after) {
        std::this_thread::sleep_for(*kill_after);
        kill(child, signal);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Microseconds time_in_child(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - start > LONGEST_RUN) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the command did not end";
            return {};
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the command failed alone";
    return std::chrono::duration_cast<Microseconds>(std::chrono::steady_clock::now() - start);
}

std::vector<Microseconds> kill_moments(Microseconds whole, int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> moment(0, whole.count());
    std::vector<Microseconds> moments;
    for (int i = 0; i < count; ++i) {
        moments.emplace_back(moment(random));
    }
    return moments;
}

bool holds_whole_records(const std::string& bytes, size_t record_size) {
    return bytes.size() % record_size == 0;
}

std::vector<std::string> records_in_use(const std::string& bytes, size_t record_size) {
    std::vector<std::string> in_use;
    for (size_t at = 0; at + record_size <= bytes.size(); at += record_size) {
        if (bytes[at] == 0 && bytes[at + 1] == 0) {
            in_use.push_back(bytes.substr(at, record_size));
        }
    }
    std::sort(in_use.begin(), in_use.end());
    return in_use;
}
