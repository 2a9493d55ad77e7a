#include "verbs/rename_verb.h"

#include "catalog/catalogue_lock.h"
#include "catalog/disk_rename.h"
#include "catalog/disk_sources.h"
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

constexpr int EXIT_NOT_RENAMED = 1;

// The marker of the renamed disk's remembered source rewritten, the new one first, where the
// source may be changed; `now` is then the source as it is. What became of the marker, as
// the end of the disk's line.
std::string rewrite_marker_on(const std::string& old_id, const std::string& new_id,
                              const std::optional<DiskSource>& source,
                              std::optional<DiskSource>& now) {
    if (!source || !identify_source(source->path)) {
        return ", no source remembered: the marker of its diskette still says " + old_id;
    }
    OpenedSource opened(source->path);
    char marker[MARKER_ID_SIZE] = "";
    if (!read_disk_marker(marker, opened.medium()) || old_id != marker) {
        return ", " + source->path + " carries no marker of it";
    }
    if (source_read_only(source->path)) {
        return ", its marker left: " + source->path + " is read-only and still says " + old_id;
    }
    if (write_disk_marker(new_id.c_str(), opened.medium()) != DOS_OK) {
        return ", its marker left: " + source->path + " refused the new one";
    }
    remove_disk_marker(old_id.c_str(), opened.medium());
    now = source_as_it_is(new_id, source->path);
    return ", its marker rewritten on " + source->path;
}

// The marker rewritten, then the source remembered under the new ID in one write.
std::string rewrite_marker(const std::string& old_id, const std::string& new_id,
                           const std::optional<DiskSource>& source) {
    std::optional<DiskSource> now;
    std::string note = rewrite_marker_on(old_id, new_id, source, now);
    rename_disk_source(old_id, new_id, now);
    return note;
}

} // namespace

int run_rename_verb(const std::string& old_word, const std::string& new_word) {
    std::optional<std::string> old_id = catalogue_disk_id(old_word);
    std::optional<std::string> new_id = catalogue_disk_id(new_word);
    for (const auto& [id, word] : {std::pair{old_id, old_word}, std::pair{new_id, new_word}}) {
        if (!id) {
            std::fprintf(stderr, "tamsolin: '%s' is no disk ID: 1 to 4 letters or digits\n",
                         word.c_str());
            return EXIT_REFUSED;
        }
    }
    int code = open_verb_session();
    if (code != 0) {
        return code;
    }
    try {
        // The entries first, as every change of a disk's entry takes them, then the records.
        DiskEntryLock entries;
        CatalogueChangeLock held;
        if (!is_disk_registered(old_id->c_str())) {
            std::fprintf(stderr, "failed %s: no such disk in the catalogue\n", old_id->c_str());
            return EXIT_NOT_RENAMED;
        }
        if (is_disk_registered(new_id->c_str())) {
            std::fprintf(stderr, "tamsolin: disk %s is already in the catalogue\n",
                         new_id->c_str());
            return EXIT_REFUSED;
        }
        std::optional<DiskSource> source = find_disk_source(*old_id);
        rename_disk(old_id->c_str(), new_id->c_str());
        std::string note = rewrite_marker(*old_id, *new_id, source);
        std::fprintf(stderr, "renamed %s to %s%s\n", old_id->c_str(), new_id->c_str(),
                     note.c_str());
    } catch (const DiskOperationAbandoned& abandoned) {
        std::fprintf(stderr, "failed %s: %s\n", old_id->c_str(), failure_text(abandoned).c_str());
        return EXIT_NOT_RENAMED;
    }
    return 0;
}
