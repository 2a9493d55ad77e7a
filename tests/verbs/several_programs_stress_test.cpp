// Round after round, at once: three register batches (two on new images, one on the images
// of the first backwards), a program editing disk comments, two readers (`disks` and
// `files`, again and again) and Optimize attempts. After each round the independent reader
// finds every image so far registered once and whole, and nothing doubled or orphaned; each
// listing a reader made shows every disk once and no file without a disk; and Optimize, tried
// once nothing else runs, replaces the files.
#include "browse/comments.h"
#include "catalog/catalogue_lock.h"
#include "catalog/data_paths.h"
#include "catalog/record_file.h"
#include "catalog/records.h"
#include "maint/maint_session.h"
#include "maint/optimize.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/terminal/keyboard.h"
#include "several_programs.h"

#include <chrono>
#include <csignal>
#include <random>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int ROUNDS = 8;
constexpr int PER_BATCH = 12;
constexpr int READS = 6;
// Enough answers for every dialog of an Optimize, refused or run.
constexpr int OPTIMIZE_ANSWERS = 6;

// A child that runs `work` and ends; its pid.
template <typename Work>
pid_t start_child(Work work) {
    pid_t pid = fork();
    if (pid == 0) {
        close_catalogue();
        work();
        _exit(0);
    }
    return pid;
}

bool ended(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

// One Optimize as the menu program runs it, in a program of its own.
void optimize_once() {

    pid_t pid = start_child([] {
        open_catalogue();
        BrowseSession::key(KEY_ENTER, OPTIMIZE_ANSWERS);
        optimize_database();
    });
    waitpid(pid, nullptr, 0);
}

// Edits the comment of a disk chosen at random, as F5 writes it, until it is ended.
void edit_comments_until_killed() {
    std::mt19937 random(static_cast<unsigned>(getpid()));
    for (int edit = 0;; ++edit) {
        open_catalogue();
        {
            CatalogueChangeLock changing;
            RecordFile disks;
            record_file_open(disks, data_paths.disks.c_str(), OPEN_READ, DISK_RECORD_SIZE);
            uint32_t count = record_file_count(disks);
            DiskRecord shown{};
            uint32_t slot = count > 0 ? static_cast<uint32_t>(random() % count) : 0;
            uint8_t raw[DISK_RECORD_SIZE];
            record_file_seek_record(disks, slot);
            bool read = count > 0 && record_file_read(disks, raw) && !disk_record_deleted(raw);
            record_file_close(disks);
            if (read) {
                // F5 writes only to the disk its row showed.
                decode_disk_record(raw, shown);
                set_disk_comment({slot, shown.disk_id}, ("edited " + std::to_string(edit)).c_str());
            }
        }
        close_catalogue();
        usleep(2000);
    }
}

std::vector<std::string> first_fields(const std::string& csv, size_t field) {
    std::vector<std::string> rows;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line); // the header
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, ',')) {
            fields.push_back(cell);
        }
        rows.push_back(fields.size() > field ? fields[field] : "");
    }
    return rows;
}

ino_t inode_of(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_ino;
}

using SeveralProgramsStress = MaintSession;

TEST_F(SeveralProgramsStress, WritersReadersAndOptimizeAtOnceKeepTheCatalogueWhole) {
    ManyImages many(ROUNDS * 2 * PER_BATCH);
    set_program_paths(many.verbs.home);
    std::string out = many.verbs.dir.path;
    std::set<std::string> disks_so_far;
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int first = round * 2 * PER_BATCH;
        std::string tamsolin = "env TAMSOLIN_HOME=" + shell_quote(many.verbs.home) + " " +
                               shell_quote(TAMSOLIN_BINARY);
        std::string script = tamsolin + " register --first-id A001" +
                             many.image_words(first, first + PER_BATCH) + " 2>" + out +
                             "a.err &\n" + tamsolin + " register --first-id B001" +
                             many.image_words(first + PER_BATCH, first + 2 * PER_BATCH) + " 2>" +
                             out + "b.err &\n" + tamsolin + " register --first-id C001" +
                             many.image_words(first, first + PER_BATCH, true) + " 2>" + out +
                             "c.err &\n" + "for n in $(seq " + std::to_string(READS) + "); do " +
                             tamsolin + " disks --format csv >" + out + "disks$n.csv; done &\n" +
                             "for n in $(seq " + std::to_string(READS) + "); do " + tamsolin +
                             " files --format csv >" + out + "files$n.csv; done &\nwait\n";
        pid_t shell = start_child([&] { run_command(script); });
        pid_t editor = start_child(edit_comments_until_killed);
        while (!ended(shell)) {
            optimize_once();
        }
        kill(editor, SIGKILL);
        waitpid(editor, nullptr, 0);

        for (const char* batch : {"a.err", "b.err", "c.err"}) {
            std::string err = read_host_file(out + batch);
            EXPECT_NE(last_line(err).find(" 0 failed"), std::string::npos) << batch << ":\n" << err;
        }
        EXPECT_EQ(many.check(many.image_paths(0, first + 2 * PER_BATCH)), "clean");
        for (const DiskRecord& disk : many.verbs.disks()) {
            disks_so_far.insert(disk.disk_id);
        }
        for (int n = 1; n <= READS; ++n) {
            std::vector<std::string> ids =
                first_fields(read_host_file(out + "disks" + std::to_string(n) + ".csv"), 0);
            EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size())
                << "a disk listed twice";
            for (const std::string& disk :
                 first_fields(read_host_file(out + "files" + std::to_string(n) + ".csv"), 0)) {
                EXPECT_TRUE(disks_so_far.contains(disk)) << "a file of no disk: " << disk;
            }
        }
        // With nothing else running, Optimize runs and replaces the files.
        ino_t before = inode_of(data_paths.files);
        optimize_once();
        EXPECT_NE(inode_of(data_paths.files), before);
        EXPECT_EQ(many.check(many.image_paths(0, first + 2 * PER_BATCH)), "clean");
    }
}

} // namespace
