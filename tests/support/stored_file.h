// File records as the scan stores them, without the disk they belong to, so that the
// records of one diskette registered in two ways can be compared.
#pragma once

#include "catalog/records.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct StoredFile {
    std::string dir_path;
    std::string name;
    uint32_t size;
    uint16_t date;
    std::string comment;
    bool operator==(const StoredFile&) const = default;
};

void PrintTo(const StoredFile& file, std::ostream* out);
std::vector<StoredFile> stored_files(const std::vector<FileRecord>& records);
