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

// The records of other disks for a catalogue a test changes one disk of: `disks` disks
// D0, D1, ... with the comment "other disk", and `files` files O0.DAT, O1.DAT, ... spread
// over them, every (files / free_slots)-th of them deleted, so that new records fill
// free slots among them.
struct OtherDisks {
    std::string disks; // the bytes of QM_DISKS.DAT
    std::string files; // the bytes of QM_FILES.DAT
};
OtherDisks other_disks(int disks, int files, int free_slots);
