// The content hash of whole files: 64-bit XXH3, the hash the catalogue keeps to find copies
// of a file under other names.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A file of the medium in a drive as a search found it: its path on the drive
// ("\GAMES\X.EXE"), and on a FAT volume where its chain starts and its size.
struct FileToHash {
    std::string path;
    uint32_t first_cluster = 0;
    uint32_t size = 0;
};

// The hashing of many files of the medium in `drive` (1 = A:) through one look at the drive:
// a FAT volume is mounted once, its files' clusters followed here, and their data read and
// hashed on a worker thread while the caller goes on; a folder's files are read here. A
// device error in the mount, the FAT or a folder goes through the critical-error handler
// on this thread; a failed read of file data costs its file's hash only.
struct DriveHashing;
struct DriveHashingDeleter {
    void operator()(DriveHashing* hashing) const;
};
using DriveHashingJob = std::unique_ptr<DriveHashing, DriveHashingDeleter>;
DriveHashingJob start_hashing_drive_files(int drive, const std::vector<FileToHash>& files);
// Waits for the job: the hashes in the order of the files, nullopt for a file that could
// not be read whole.
std::vector<std::optional<uint64_t>> finish_hashing(DriveHashingJob job);

// The hash of a whole host file (an image as it lies, packed or not); nullopt when it cannot
// be opened or read to its end.
std::optional<uint64_t> hash_host_file(const std::string& path);
// The hash of bytes held in memory, the same as a file of those bytes gets.
uint64_t hash_bytes(const void* bytes, uint64_t count);
