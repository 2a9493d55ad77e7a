#include "support/kill_harness.h"

#include "catalog/records.h"
#include "support/fat_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The limit past which time_in_child kills the child and reports a failure, so that a hanging
// command cannot hang the test run.
constexpr auto LONGEST_RUN = std::chrono::seconds(20);

} // namespace

bool run_in_child(const std::function<void()>& work, const Microseconds* kill_after, int signal) {
    pid_t child = fork();
    if (child == 0) {
        work();
        // _exit skips the exit handlers and does not flush the stdio buffers copied from the
        // parent, whose pending output would otherwise appear twice.
        _exit(0);
    }
    if (kill_after) {
        std::this_thread::sleep_for(*kill_after);
        // The child has not been waited for yet, so its process id still belongs to it even if it
        // has already ended. In that case the signal has no effect and the result can still be
        // true.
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
    // With WNOHANG, waitpid returns 0 while the child still runs. The wait between two polls is
    // part of the time returned.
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
        // The first word is 0 when both of its bytes are, whatever their order.
        if (bytes[at] == 0 && bytes[at + 1] == 0) {
            in_use.push_back(bytes.substr(at, record_size));
        }
    }
    // Sorting removes the file order, so that records a command has moved compare equal before and
    // after.
    std::sort(in_use.begin(), in_use.end());
    return in_use;
}

CatalogueDefects catalogue_defects(const std::string& disks, const std::string& files,
                                   const std::vector<std::string>& disk_ids) {
    std::map<std::string, int> live_disks;
    for (size_t at = 0; at + DISK_RECORD_SIZE <= disks.size(); at += DISK_RECORD_SIZE) {
        DiskRecord disk{};
        decode_disk_record(reinterpret_cast<const uint8_t*>(disks.data() + at), disk);
        if (disk.deleted == RECORD_IN_USE) {
            ++live_disks[disk.disk_id];
        }
    }
    CatalogueDefects found;
    std::map<std::string, int> watched_files;
    for (const std::string& id : disk_ids) {
        // An id without a live record gives 0 - 1 = -1, which max turns into 0; three live records
        // count as 2 doubled.
        found.doubled += std::max(live_disks[id] - 1, 0);
    }
    for (size_t at = 0; at + FILE_RECORD_SIZE <= files.size(); at += FILE_RECORD_SIZE) {
        FileRecord file{};
        decode_file_record(reinterpret_cast<const uint8_t*>(files.data() + at), file);
        if (file.deleted != RECORD_IN_USE) {
            continue;
        }
        if (live_disks[file.disk_id] == 0) {
            ++found.orphaned;
        }
        bool watched = std::find(disk_ids.begin(), disk_ids.end(), file.disk_id) != disk_ids.end();
        // The count rises for watched disks alone, because && stops at the first false operand.
        // The second copy of a file adds one defect and a third copy another.
        if (watched &&
            ++watched_files[std::string(file.disk_id) + "|" + file.dir_path + file.name] > 1) {
            ++found.doubled;
        }
    }
    return found;
}

CatalogueDefects expect_catalogue_as_killed(const std::string& program_dir,
                                            const std::vector<std::string>& disk_ids,
                                            const std::string& what) {
    std::string disks = read_host_file(program_dir + "QM_DISKS.DAT");
    std::string files = read_host_file(program_dir + "QM_FILES.DAT");
    CatalogueDefects left = catalogue_defects(disks, files, disk_ids);
    EXPECT_EQ(left.doubled, 0) << what;
    EXPECT_EQ(left.orphaned, 0) << what;
    return left;
}

void expect_whole_records_once_settled(const std::string& program_dir, const std::string& what) {
    EXPECT_TRUE(holds_whole_records(read_host_file(program_dir + "QM_DISKS.DAT"), DISK_RECORD_SIZE))
        << what;
    EXPECT_TRUE(holds_whole_records(read_host_file(program_dir + "QM_FILES.DAT"), FILE_RECORD_SIZE))
        << what;
}

std::string kill_text(int number, Microseconds moment, Microseconds whole) {
    return "kill " + std::to_string(number) + " at " + std::to_string(moment.count()) + " us of " +
           std::to_string(whole.count());
}
