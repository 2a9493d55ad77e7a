// Disk / Optimize: compacts the program menu and the two catalogue files, sorts the disks
// by ID and, when the user agrees, the files.
#pragma once

#include <cstdint>

void optimize_database();
// 1 when the file was compacted or had nothing to compact; 0 when there was no room for
// the copy or a disk error (the file then stays as it was). `uncommitted`, when given, learns
// how many records a change neither committed nor took back, which the copy left out.
int optimize_file(const char* dir, const char* name, uint64_t free_bytes, uint32_t record_size,
                  uint32_t* uncommitted = nullptr);
// Nonzero when the file was sorted or had nothing to sort; 0 when it cannot be (no room for
// three times its length, no memory, or a disk error; the file then stays as it was).
int sort_file(const char* dir, const char* name, uint32_t record_size, uint32_t key_offset,
              uint64_t free_bytes);
// Drops the remembered source of every disk that is no longer in the catalogue.
void drop_sources_of_unregistered_disks();
