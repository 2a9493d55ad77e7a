#include "verbs/status_verb.h"

#include "catalog/catalogue_lock.h"
#include "catalog/disk_sources.h"
#include "catalog/source_search.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"
#include "verbs/list_verbs.h"
#include "verbs/upkeep_targets.h"
#include "verbs/verb_session.h"

#include <array>
#include <cstdio>

namespace {

constexpr int EXIT_NOT_SEARCHED = 1; // as a list that could not be read

constexpr int EXIT_NOT_WRITTEN = 1;

constexpr std::array<TableColumn, 4> STATUS_COLUMNS{{
    {"id", 4, false},
    {"status", 9, false},
    {"source", 40, false},
    {"found", 0, false},
}};

struct DiskStatus {
    UpkeepTarget target;
    const char* status = "unknown";
    std::string found = {}; // where a moved image is now
};

// The disks the IDs name, or every registered disk; false (told) for an ID of none.
bool disks_asked(const std::vector<std::string>& ids, std::vector<UpkeepTarget>& targets) {
    if (ids.empty()) {
        targets = every_registered_disk();
        return true;
    }
    for (const std::string& id : ids) {
        std::optional<UpkeepTarget> target = registered_disk_named(id);
        if (!target) {
            std::fprintf(stderr, "tamsolin: '%s' is no registered disk\n", id.c_str());
            return false;
        }
        targets.push_back(std::move(*target));
    }
    return true;
}

std::vector<DiskStatus> classify(std::vector<UpkeepTarget> targets,
                                 const std::vector<std::string>& search_folders) {
    std::vector<DiskStatus> statuses;
    std::vector<DiskSource> unchanged;
    std::vector<SourceState> states;
    for (UpkeepTarget& target : targets) {
        SourceState state = SourceState::MISSING;
        if (target.remembered) {
            state = remembered_source_state(*target.remembered);
        }
        if (target.remembered && state == SourceState::UNCHANGED) {
            unchanged.push_back(*target.remembered);
        }
        states.push_back(state);
        statuses.push_back({std::move(target)});
    }
    SourceSearch search;
    if (!search_folders.empty()) {
        search = start_source_search(search_folders, unchanged);
    }
    for (size_t i = 0; i < statuses.size(); ++i) {
        DiskStatus& disk = statuses[i];
        if (!disk.target.remembered) {
            continue;
        }
        if (states[i] == SourceState::UNCHANGED) {
            disk.status = "unchanged";
            continue;
        }
        std::optional<std::string> found = find_moved_source(search, *disk.target.remembered);
        if (found) {
            disk.status = "moved";
            disk.found = *found;
        } else {
            disk.status = states[i] == SourceState::CHANGED ? "changed" : "missing";
        }
    }
    return statuses;
}

// The new place of every moved image, in one write of the sources file.
bool relocate(const std::vector<DiskStatus>& statuses) {
    std::vector<DiskSource> moved;
    for (const DiskStatus& disk : statuses) {
        if (disk.found.empty()) {
            continue;
        }
        std::optional<DiskSource> now = source_as_it_is(disk.target.disk_id, disk.found);
        if (now) {
            now->partition = disk.target.remembered ? disk.target.remembered->partition : 0;
            moved.push_back(std::move(*now));
            std::fprintf(stderr, "relocated %s: %s -> %s\n", disk.target.disk_id.c_str(),
                         disk.target.path.c_str(), disk.found.c_str());
        }
    }
    try {
        CatalogueChangeLock held;
        remember_disk_sources(moved);
    } catch (const DiskOperationAbandoned& abandoned) {
        std::fprintf(stderr, "tamsolin: the new places could not be remembered: %s\n",
                     abandon_cause(abandoned).c_str());
        return false;
    }
    return true;
}

} // namespace

int run_status_verb(const StatusOptions& options) {
    int code = open_verb_session();
    if (code != 0) {
        return code;
    }
    // A folder to search that is not there would pass as one holding no image.
    for (const std::string& folder : options.search) {
        if (!host_is_folder(folder.c_str())) {
            std::fprintf(stderr, "tamsolin: %s: no folder to search\n", folder.c_str());
            return EXIT_NOT_SEARCHED;
        }
    }
    std::vector<DiskStatus> statuses;
    try {
        std::vector<UpkeepTarget> targets;
        if (!disks_asked(options.ids, targets)) {
            return EXIT_REFUSED;
        }
        statuses = classify(std::move(targets), options.search);
    } catch (const DiskOperationAbandoned& abandoned) {
        return catalogue_unreadable(abandoned);
    }
    TableOutput table;
    table.format = options.format;
    table.columns = STATUS_COLUMNS;
    begin_table(table);
    for (const DiskStatus& disk : statuses) {
        std::array<std::string_view, STATUS_COLUMNS.size()> cells{disk.target.disk_id, disk.status,
                                                                  disk.target.path, disk.found};
        write_table_row(table, cells);
    }
    int listed = finish_list(table);
    if (options.relocate && !relocate(statuses)) {
        return EXIT_NOT_WRITTEN;
    }
    return listed;
}
