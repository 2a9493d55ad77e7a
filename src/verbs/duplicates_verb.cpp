#include "verbs/duplicates_verb.h"

#include "catalog/catalogue_lock.h"
#include "platform/disk/disk_error.h"
#include "platform/terminal/cp437_utf8.h"
#include "verbs/list_verbs.h"
#include "verbs/verb_session.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::array<TableColumn, 8> DUPLICATE_COLUMNS{{
    {"group", 5, true},
    {"kind", 4, false},
    {"disk", 4, false},
    {"name", 12, false},
    {"size", 10, true},
    {"date", 10, false},
    {"match", 7, false}, // what made it the same: "content", or "name" (name, size and date)
    {"folder", 0, false},
}};

const char* match_text(DuplicateBy by) {
    return by == DuplicateBy::content ? "content" : "name";
}

} // namespace

int run_duplicates_verb(const DuplicatesOptions& options) {
    int code = open_verb_session();
    if (code != 0) {
        return code;
    }
    std::vector<CatalogueFile> files;
    try {
        CatalogueReadLock reading;
        files = load_catalogue_files();
    } catch (const DiskOperationAbandoned&) {
        return catalogue_unreadable();
    }
    DuplicateReport report = find_duplicates(files, options.by);
    std::map<std::string, uint64_t> bytes_of_disk;
    for (const CatalogueFile& file : files) {
        bytes_of_disk[file.disk_id] += file.size;
    }

    TableOutput table;
    table.format = options.format;
    table.columns = DUPLICATE_COLUMNS;
    begin_table(table);
    NumberText group_text;
    NumberText size_text;
    DateText date_text;
    uint64_t group = 0;
    for (const DuplicateDiskGroup& disks : report.disks) {
        ++group;
        for (const std::string& disk_id : disks.disk_ids) {
            std::array<std::string_view, DUPLICATE_COLUMNS.size()> cells{
                group_text.of(group),
                "disk",
                disk_id,
                "",
                size_text.of(bytes_of_disk[disk_id]),
                "",
                match_text(options.by),
                ""};
            write_table_row(table, cells);
        }
    }
    for (const DuplicateFileGroup& same : report.files) {
        ++group;
        for (const CatalogueFile& file : same.files) {
            std::string name = internal_to_utf8(file.name);
            std::string folder = internal_to_utf8(file.dir_path);
            DuplicateBy matched = file.hashed ? options.by : DuplicateBy::name;
            std::array<std::string_view, DUPLICATE_COLUMNS.size()> cells{group_text.of(group),
                                                                         "file",
                                                                         file.disk_id,
                                                                         name,
                                                                         size_text.of(file.size),
                                                                         date_text.of(file.date),
                                                                         match_text(matched),
                                                                         folder};
            write_table_row(table, cells);
        }
    }
    return finish_list(table);
}
