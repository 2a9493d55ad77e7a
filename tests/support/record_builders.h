// Records as the bytes they are in QM_DISKS.DAT, QM_FILES.DAT and QM_PROGS.DAT, built from the
// fields a test names, e.g. disk_bytes({.id = "AB", .comment = "kept", .deleted = 1}).
#pragma once

#include <cstdint>
#include <string>

struct DiskFields {
    const char* id = "";
    const char* comment = "";
    uint16_t capacity_kb = 0;
    uint32_t free_bytes = 0;
    uint16_t deleted = 0;
};

struct FileFields {
    const char* name = "";
    const char* disk_id = "";
    uint32_t size = 0;
    uint16_t date = 0;
    const char* comment = "";
    const char* dir_path = "\\";
    uint16_t deleted = 0;
};

// Laid out by hand, not by the program's encoder, so that tests check the file's layout:
// the deleted word, the description at 2, the command at 35.
struct ProgramFields {
    const char* description = "";
    const char* command = "";
    uint16_t deleted = 0;
};

std::string disk_bytes(const DiskFields& fields);
std::string file_bytes(const FileFields& fields);
std::string program_bytes(const ProgramFields& fields);
