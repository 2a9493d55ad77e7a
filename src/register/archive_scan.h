// The archive member index as a scan builds it: the archives among the files the scan
// stores are noted, and once the walk is over each is read from the drive and its members
// stored beside the records, before any commit makes those records the disk's.
#pragma once

#include "archive_headers/archive_entry.h"
#include "catalog/records.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct NotedArchive {
    std::string path; // on the drive: "A:\GAMES\DOOM.ZIP"
    ArchiveFormat format = ArchiveFormat::ZIP;
    uint32_t record = 0; // the number of the record the scan stored for it
    std::array<uint8_t, FILE_RECORD_SIZE> raw{};
};

// Notes the file of the record just stored as `number` from folder `dir` ("A:", "A:\GAMES")
// when its name is an archive's.
void note_archive(std::vector<NotedArchive>& noted, const char* dir,
                  const uint8_t raw[FILE_RECORD_SIZE], uint32_t number);
// Reads every noted archive from the drive and stores their contents with the disk's note
// that its index was built. An archive that cannot be read is stored with the reason; the
// others go on.
void index_noted_archives(const char* disk_id, const std::vector<NotedArchive>& noted);
