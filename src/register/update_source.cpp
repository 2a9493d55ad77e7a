#include "register/update_source.h"

#include "catalog/change_journal.h"
#include "catalog/disk_sources.h"
#include "catalog/records.h"
#include "platform/disk/medium/disk_error.h"
#include "register/disk_store.h"
#include "register/update_disk.h"

#include <cstring>
#include <set>
#include <string>

namespace {

void no_name_shown(const char*) {}

std::string place_of(const char* dir_path, const char* name) {
    return std::string(dir_path) + name;
}

void update_steps(const UpdateRequest& request, const ScanProgress& progress, UpdateResult& result,
                  bool& journalled) {
    const char* id = request.disk_id;
    char marker[MARKER_ID_SIZE] = "";
    if (read_disk_marker(marker, request.medium) && std::strcmp(marker, id) != 0) {
        result.outcome = UpdateOutcome::OTHER_DISK;
        copy_text_field(result.marker_id, marker, MARKER_ID_SIZE);
        return;
    }
    DiskUpdate update;
    if (!prepare_disk_update(id, update)) {
        result.outcome = UpdateOutcome::TOO_MANY_FILES;
        return;
    }
    std::set<std::string> old_places;
    for (int i = 0; i < update.count; ++i) {
        old_places.insert(place_of(update.table.entries[i].dir_path, update.table.entries[i].name));
    }
    DiskRecord record = measure_disk_record(
        id, request.comment ? request.comment : update.old_record.comment, request.medium);
    begin_disk_replacement(update.change);
    journalled = true;
    std::set<std::string> new_places;
    ScanProgress counting = progress;
    counting.stored = [&](uint32_t number, const FileRecord& stored) {
        update.change.new_files.push_back(number);
        new_places.insert(place_of(stored.dir_path, stored.name));
        if (progress.stored) {
            progress.stored(number, stored);
        }
    };
    ScanOptions options = request.scan;
    options.saved = update.table.entries;
    options.saved_count = update.count;
    result.findings = scan_medium(request.medium, id, options, counting);
    if (result.findings.outcome != ScanOutcome::COMPLETE) {
        result.problem = "the directory tree could not be read whole";
        throw DiskOperationAbandoned{result.findings.failure};
    }
    commit_disk_replacement(update.change, record, no_name_shown);
    result.outcome = UpdateOutcome::UPDATED;
    result.files = static_cast<uint32_t>(update.change.new_files.size());
    for (const std::string& place : new_places) {
        result.added += old_places.count(place) == 0 ? 1 : 0;
    }
    for (const std::string& place : old_places) {
        result.removed += new_places.count(place) == 0 ? 1 : 0;
    }
}

} // namespace

UpdateResult update_source(const UpdateRequest& request, const ScanProgress& progress) {
    UpdateResult result;
    bool journalled = false;
    try {
        update_steps(request, progress, result, journalled);
    } catch (const DiskOperationAbandoned& abandoned) {
        result.outcome = UpdateOutcome::FAILED;
        result.failure = abandoned.error;
        try {
            if (journalled) {
                // Taken back unless the commit was written; then put in place, as a start would.
                settle_unfinished_change(no_name_shown);
            }
        } catch (const DiskOperationAbandoned&) {
            // Told to the reporter; the next start settles what is left.
        }
        return result;
    }
    if (result.outcome != UpdateOutcome::UPDATED) {
        return result;
    }
    try {
        std::optional<DiskSource> now = source_as_it_is(request.disk_id, request.path);
        result.remembered = now.has_value();
        if (now) {
            remember_disk_source(*now);
        }
    } catch (const DiskOperationAbandoned&) {
        result.remembered = false;
    }
    return result;
}
