/*
 * Copies file records, in the order given, into a form that can be compared and printed, leaving
 * out the disk id.
 */
#include "support/stored_file.h"

void PrintTo(const StoredFile& file, std::ostream* out) {
    *out << file.dir_path << file.name << " " << file.size << " " << file.date << " "
         << file.comment;
}

std::vector<StoredFile> stored_files(const std::vector<FileRecord>& records) {
    std::vector<StoredFile> files;
    for (const FileRecord& record : records) {
        files.push_back({record.dir_path, record.name, record.size, record.date, record.comment});
    }
    return files;
}
