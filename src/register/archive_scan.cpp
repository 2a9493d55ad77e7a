#include "register/archive_scan.h"

#include "archive_headers/archive_format.h"
#include "archive_headers/archive_index.h"
#include "catalog/archive_index.h"
#include "settings/drives.h"
#include "tui/disk_operation.h"

void note_archive(std::vector<NotedArchive>& noted, const char* dir,
                  const uint8_t raw[FILE_RECORD_SIZE], uint32_t number) {
    ArchiveFormat format = ArchiveFormat::ZIP;
    if (!archive_format_of(file_record_name(raw), format)) {
        return;
    }
    NotedArchive& archive = noted.emplace_back();
    archive.path = std::string(dir) + "\\" + file_record_name(raw);
    archive.format = format;
    archive.record = number;
    std::copy_n(raw, FILE_RECORD_SIZE, archive.raw.begin());
}

void index_noted_archives(const char* disk_id, const std::vector<NotedArchive>& noted) {
    std::vector<SideEntry> entries;
    entries.reserve(noted.size());
    for (const NotedArchive& archive : noted) {
        ArchiveContents contents;
        // A disk failure inside one archive costs only that archive its members.
        bool read = run_disk_operation(
            [&] {
                select_logical_drive();
                contents.note =
                    read_archive_index(archive.path.c_str(), archive.format, contents.members);
            },
            Busy::HIDDEN);
        if (!read) {
            contents.note = ArchiveNote::UNREADABLE;
        }
        entries.push_back(archive_side_entry(archive.record, archive.raw.data(), contents));
    }
    store_archive_index(disk_id, entries);
}
