// The archive header readers over arbitrary bytes: the first byte picks the format, the rest
// is the archive file. No input may crash, hang or read outside a buffer.
#include "archive_headers/archive_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int FORMAT_COUNT = 6;

// A plain array: it must outlive the exit handler that removes the file.
char archive_path[256];

void remove_archive_file() {
    std::remove(archive_path);
}

void choose_archive_path() {
    std::random_device random;
    std::string path = (std::filesystem::temp_directory_path() /
                        ("tamsolin-fuzz-archive-" + std::to_string(random())))
                           .string();
    std::snprintf(archive_path, sizeof archive_path, "%s", path.c_str());
    std::atexit(remove_archive_file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    if (archive_path[0] == 0) {
        choose_archive_path();
    }
    auto format =
        static_cast<ArchiveFormat>(static_cast<int>(ArchiveFormat::ZIP) + data[0] % FORMAT_COUNT);
    {
        std::ofstream out(archive_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    std::vector<ArchiveEntry> rows;
    ArchiveError error = read_archive_members(archive_path, format, rows);
    // Rows come only with a list that ended normally, and never past the member limit.
    if ((error != ArchiveError::OK && !rows.empty()) || rows.size() >= ARCHIVE_MEMBER_LIMIT) {
        __builtin_trap();
    }
    return 0;
}
