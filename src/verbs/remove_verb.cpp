#include "verbs/remove_verb.h"

#include "catalog/archive_index.h"
#include "catalog/catalogue_lock.h"
#include "catalog/change_journal.h"
#include "catalog/content_hashes.h"
#include "catalog/disk_sources.h"
#include "catalog/long_names.h"
#include "catalog/records.h"
#include "catalog/store.h"
#include "platform/disk/image/source_identity.h"
#include "platform/disk/medium/disk_error.h"
#include "register/disk_marker.h"
#include "verbs/verb_arguments.h"
#include "verbs/verb_session.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

constexpr int EXIT_SOME_LEFT_OUT = 1;

void no_name_shown(const char*) {}

// Takes the disk's marker off its remembered image, where that may be changed; what became
// of it as the end of the disk's line.
std::string take_marker_off(const char* id, const std::optional<DiskSource>& source) {
    if (!source || source->identity.kind == SourceKind::FOLDER || !identify_source(source->path)) {
        return ", no marker taken off: no image remembered";
    }
    if (source_read_only(source->path)) {
        return ", its marker left: " + source->path + " is read-only";
    }
    OpenedSource opened(source->path);
    char marker[MARKER_ID_SIZE] = "";
    if (!read_disk_marker(marker, opened.medium()) || std::strcmp(marker, id) != 0) {
        return ", " + source->path + " carries no marker of it";
    }
    remove_disk_marker(id, opened.medium());
    return ", its marker taken off " + source->path;
}

// Removes one disk and tells it in one line. The hashes go before the records they belong
// to, the records in one journalled step, the marker and the remembered source after them:
// a kill leaves each file as it was or as it is meant to be, and no file without its disk.
bool remove_one(const std::string& id, bool marker) {
    try {
        // The entries first, as every change of a disk's entry takes them, then the records.
        DiskEntryLock entries;
        CatalogueChangeLock held;
        if (!is_disk_registered(id.c_str())) {
            std::fprintf(stderr, "failed %s: no such disk in the catalogue\n", id.c_str());
            return false;
        }
        std::optional<DiskSource> source = find_disk_source(id);
        DiskReplacement entry = describe_disk_entry(id.c_str());
        forget_disk_hashes(id.c_str());
        commit_disk_removal(entry, no_name_shown);
        // The records' details and members went with them; the volume and the note that the
        // disk had an index go now.
        forget_disk_side_entries(VOLUMES_SIDE, id.c_str());
        forget_disk_side_entries(MEMBERS_SIDE_FILE, id.c_str());
        std::string marker_note = marker ? take_marker_off(id.c_str(), source) : "";
        forget_disk_source(id);
        size_t files = entry.old_files.size();
        std::fprintf(stderr, "removed %s: %zu file%s%s\n", id.c_str(), files, files == 1 ? "" : "s",
                     marker_note.c_str());
        return true;
    } catch (const DiskOperationAbandoned& abandoned) {
        std::fprintf(stderr, "failed %s: %s\n", id.c_str(), failure_text(abandoned).c_str());
        return false;
    }
}

} // namespace

int run_remove_verb(const RemoveOptions& options) {
    std::vector<std::string> ids;
    for (const std::string& word : options.ids) {
        std::optional<std::string> id = catalogue_disk_id(word);
        if (!id) {
            std::fprintf(stderr, "tamsolin: '%s' is no disk ID: 1 to 4 letters or digits\n",
                         word.c_str());
            return EXIT_REFUSED;
        }
        ids.push_back(*id);
    }
    int code = open_verb_session();
    if (code != 0) {
        return code;
    }
    bool all_removed = true;
    for (const std::string& id : ids) {
        all_removed = remove_one(id, options.marker) && all_removed;
    }
    return all_removed ? 0 : EXIT_SOME_LEFT_OUT;
}
