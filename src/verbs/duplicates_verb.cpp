#include "verbs/duplicates_verb.h"

#include "catalog/catalogue_lock.h"
#include "catalog/member_duplicates.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/terminal/cp437_utf8.h"
#include "verbs/list_verbs.h"
#include "verbs/verb_session.h"

#include <array>
#include <string>
#include <vector>

namespace {

constexpr std::array<TableColumn, 8> DUPLICATE_COLUMNS{{
    {"group", 5, true},
    {"kind", 6, false},
    {"disk", 4, false},
    {"name", 12, false},
    {"size", 10, true},
    {"date", 10, false},
    {"match", 7, false}, // what made it the same: "content", or "name" (name, size and date)
    {"folder", 0, false},
}};

const char* match_text(DuplicateBy by) {
    return by == DuplicateBy::CONTENT ? "content" : "name";
}

} // namespace

int run_duplicates_verb(const DuplicatesOptions& options) {
    int code = open_verb_session();
    if (code != 0) {
        return code;
    }
    DuplicateReport report;
    // A member of an indexed archive that is a plain file elsewhere, by name, size and date
    // (a member has no content hash): its folder is the archive's path.
    std::vector<MemberDuplicateGroup> inside;
    try {
        // One look at the catalogue for both: the list is of the catalogue before a change or
        // after it.
        CatalogueReadLock reading;
        report = find_catalogue_duplicates(options.by);
        inside = find_member_duplicates();
    } catch (const DiskOperationAbandoned& abandoned) {
        return catalogue_unreadable(abandoned);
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
        for (size_t i = 0; i < disks.disk_ids.size(); ++i) {
            std::array<std::string_view, DUPLICATE_COLUMNS.size()> cells{
                group_text.of(group),
                "disk",
                disks.disk_ids[i],
                "",
                size_text.of(disks.bytes_of_disk[i]),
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
            DuplicateBy matched = file.hashed ? options.by : DuplicateBy::NAME;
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
    for (const MemberDuplicateGroup& same : inside) {
        ++group;
        auto write = [&](const MemberDuplicate& one, const char* kind) {
            std::string name = internal_to_utf8(one.name);
            std::string folder = internal_to_utf8(one.archive_path);
            std::array<std::string_view, DUPLICATE_COLUMNS.size()> cells{
                group_text.of(group),
                kind,
                one.disk_id,
                name,
                size_text.of(one.size),
                date_text.of(one.date),
                match_text(DuplicateBy::NAME),
                folder};
            write_table_row(table, cells);
        };
        for (const MemberDuplicate& file : same.files) {
            write(file, "file");
        }
        for (const MemberDuplicate& member : same.members) {
            write(member, "member");
        }
    }
    return finish_list(table);
}
