// What the maintenance benchmarks share: work timed in a child process with its peak
// resident memory, and the catalogue's other files as the peers read them.
#pragma once

#include "catalog/records.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

struct ChildRun {
    double ms;
    long peak_kb;
};

// Runs the work in a child process, so its peak resident memory is the work's own.
inline ChildRun in_child(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the measured work failed\n");
    }
    return {ms, usage.ru_maxrss};
}

inline void run_command(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
    }
}

// One line per file record, every field padded to its width, the disk ID first.
inline bool write_text_lines(const std::string& records_path, const std::string& lines_path) {
    std::ifstream in(records_path, std::ios::binary);
    std::FILE* out = std::fopen(lines_path.c_str(), "wb");
    if (!out) {
        return false;
    }
    uint8_t raw[FILE_RECORD_SIZE];
    while (in.read(reinterpret_cast<char*>(raw), FILE_RECORD_SIZE)) {
        FileRecord record{};
        decode_file_record(raw, record);
        std::fprintf(out, "%-4s %-12s %10u %5u %-63s %-41s\n", record.disk_id, record.name,
                     record.size, record.date, record.dir_path, record.comment);
    }
    return std::fclose(out) == 0;
}

// A program menu of a few entries, some deleted, for Optimize to compact.
inline void write_program_menu(const std::string& dir) {
    constexpr int PROGRAM_ENTRIES = 19;
    std::string records;
    for (int i = 0; i < PROGRAM_ENTRIES; ++i) {
        std::string record(PROGRAM_RECORD_SIZE, '\0');
        record[0] = static_cast<char>(i % 4 == 0);
        std::snprintf(record.data() + 2, 33, "Program %d", i);
        std::snprintf(record.data() + 35, 81, "PROG%d.EXE", i);
        records += record;
    }
    std::ofstream(dir + "QM_PROGS.DAT", std::ios::binary) << records;
}
