#include "verbs/members_verb.h"

#include "catalog/archive_index.h"
#include "catalog/catalogue_lock.h"
#include "catalog/long_names.h"
#include "catalog/records.h"
#include "catalog/store.h"
#include "platform/base/ascii_text.h"
#include "platform/disk/medium/disk_error.h"
#include "verbs/list_verbs.h"
#include "verbs/member_rows.h"
#include "verbs/verb_arguments.h"
#include "verbs/verb_session.h"

#include <array>
#include <cstdio>

namespace {

constexpr int EXIT_NOT_LISTED = 1;
// A folder path and an 8.3 name with its dot.
constexpr size_t ARCHIVE_PATH_MOST = DIR_PATH_SIZE - 1 + FILE_NAME_SIZE - 1;

constexpr std::array<TableColumn, 8> MEMBER_COLUMNS{{
    {"archive", 24, false},
    {"name", 24, false},
    {"size", 10, true},
    {"packed", 10, true},
    {"method", 8, false},
    {"date", 10, false},
    {"time", 8, false},
    {"note", 0, false},
}};

// The path as the catalogue writes it: upper case, backslashes, one at the start.
std::string catalogue_path(std::string path) {
    for (char& c : path) {
        c = c == '/' ? '\\' : c;
    }
    if (path.empty() || path.front() != '\\') {
        path.insert(path.begin(), '\\');
    }
    return to_upper_ascii(path);
}

} // namespace

int run_members_verb(const MembersOptions& options) {
    std::optional<std::string> id = catalogue_disk_id(options.disk);
    if (!id) {
        std::fprintf(stderr, "tamsolin: %s is no disk ID\n", options.disk.c_str());
        return EXIT_REFUSED;
    }
    std::optional<std::string> wanted;
    if (options.archive) {
        wanted = internal_argument(*options.archive, "the archive path", ARCHIVE_PATH_MOST);
        if (!wanted) {
            return EXIT_REFUSED;
        }
        wanted = catalogue_path(*wanted);
    }
    int code = open_verb_session();
    if (code != 0) {
        return code;
    }
    TableOutput table;
    table.format = options.format;
    table.columns = MEMBER_COLUMNS;
    bool found = false;
    try {
        CatalogueReadLock reading;
        if (!is_disk_registered(id->c_str())) {
            std::fprintf(stderr, "tamsolin: the catalogue holds no disk %s\n", id->c_str());
            return EXIT_NOT_LISTED;
        }
        if (!disk_has_archive_index(id->c_str())) {
            std::fprintf(stderr,
                         "tamsolin: disk %s has no index of archive members: tamsolin update "
                         "--archives %s builds one\n",
                         id->c_str(), id->c_str());
            return EXIT_NOT_LISTED;
        }
        begin_table(table);
        auto of_disk = [&](const uint8_t* raw) {
            return disk_ids_equal(file_record_disk_id(raw), id->c_str()) &&
                   (!wanted || to_upper_ascii(archive_path_of(raw)) == *wanted);
        };
        for_each_indexed_archive(
            of_disk, [&](const uint8_t* archive, const ArchiveContents& contents) {
                found = true;
                std::string path = member_text(archive_path_of(archive));
                std::string_view note = ARCHIVE_NOTE_TEXTS[static_cast<size_t>(contents.note)];
                // An archive of which nothing could be read still has its row, for its note.
                if (contents.members.empty() && contents.note != ArchiveNote::READ) {
                    std::array<std::string_view, MEMBER_COLUMNS.size()> cells{path, {}, {}, {},
                                                                              {},   {}, {}, note};
                    write_table_row(table, cells);
                }
                for (const IndexedMember& member : contents.members) {
                    std::string name = member_text(member.path);
                    std::string time = time_text(member.time);
                    NumberText size;
                    NumberText packed;
                    DateText date;
                    std::array<std::string_view, MEMBER_COLUMNS.size()> cells{
                        path,
                        name,
                        size.of(member.normal_size),
                        packed.of(member.packed_size),
                        member.method,
                        date.of(member.date),
                        time,
                        note};
                    write_table_row(table, cells);
                }
            });
    } catch (const DiskOperationAbandoned& abandoned) {
        end_table(table);
        return catalogue_unreadable(abandoned);
    }
    code = finish_list(table);
    if (code == 0 && wanted && !found) {
        std::fprintf(stderr, "tamsolin: disk %s has no indexed archive %s\n", id->c_str(),
                     options.archive->c_str());
        return EXIT_NOT_LISTED;
    }
    return code;
}
