#include "verbs/update_verb.h"

#include "catalog/archive_index.h"
#include "catalog/catalogue_lock.h"
#include "catalog/disk_sources.h"
#include "platform/disk/image/source_identity.h"
#include "platform/disk/medium/disk_error.h"
#include "register/disk_store.h"
#include "register/update_source.h"
#include "verbs/scan_findings.h"
#include "verbs/upkeep_targets.h"
#include "verbs/verb_arguments.h"
#include "verbs/verb_session.h"

#include <cstdio>
#include <vector>

namespace {

constexpr int EXIT_SOME_LEFT_OUT = 1;

struct UpdateCounts {
    int updated = 0;
    int unchanged = 0;
    int failed = 0;
    std::vector<DiskSource> refreshed; // sources whose new times are to be remembered
};

const char* plural(uint32_t count) {
    return count == 1 ? "" : "s";
}

void tell_failure(const UpkeepTarget& target, const std::string& why) {
    std::fprintf(stderr, "failed %s %s: %s\n", target.disk_id.c_str(), target.path.c_str(),
                 why.c_str());
}

// A source just as remembered, by its size, times and first sectors: nothing to read or
// write, nor to hold the catalogue for.
bool exactly_as_remembered(const UpkeepTarget& target) {
    if (!target.remembered || target.remembered->path != target.path) {
        return false;
    }
    std::optional<SourceIdentity> now = identify_source(target.path);
    return now && same_identity(*now, target.remembered->identity);
}

// A source whose bytes are still the ones remembered though its times are not (a copy from
// a backup): nothing to read, only its identity to note, with the others at the end.
bool same_bytes_as_remembered(const UpkeepTarget& target, UpdateCounts& counts) {
    if (!target.remembered || target.remembered->path != target.path ||
        remembered_source_state(*target.remembered) != SourceState::UNCHANGED) {
        return false;
    }
    if (std::optional<DiskSource> source = source_as_it_is(target.disk_id, target.path)) {
        source->partition = target.remembered->partition;
        counts.refreshed.push_back(std::move(*source));
    }
    return true;
}

std::string update_problem(const UpdateResult& result) {
    switch (result.outcome) {
    case UpdateOutcome::TOO_MANY_FILES:
        return "more files than an update can keep the comments of; nothing changed";
    case UpdateOutcome::OTHER_DISK:
        return std::string("its marker says it is disk ") + result.marker_id + "; nothing changed";
    default:
        break;
    }
    std::string cause = result.failure ? disk_error_line(*result.failure) : result.problem;
    return (cause.empty() ? std::string("disk operation error") : cause) +
           "; its old file list is kept";
}

// With descriptions, FILE_ID.DIZ gives a disk without a comment one; a comment the disk
// has wins. nullopt keeps the disk's comment.
std::optional<std::string> described_comment_unless_given(const UpkeepTarget& target,
                                                          const ScanMedium& medium) {
    char old[DISK_COMMENT_SIZE] = "";
    previous_disk_comment(target.disk_id.c_str(), old);
    if (old[0] != 0) {
        return std::nullopt;
    }
    std::string described = described_disk_comment(medium, target.disk_id.c_str(), target.path);
    return described.empty() ? std::nullopt : std::optional(described);
}

// Brings one disk up to date and tells what became of it in one line. The catalogue is
// held for the whole look and change, so that two programs never read one disk at once.
void update_one(const UpkeepTarget& target, const std::optional<std::string>& comment,
                const UpdateOptions& options, UpdateCounts& counts) {
    if (target.path.empty()) {
        tell_failure(target, "no source remembered: tamsolin update SOURCE reads it from one");
        ++counts.failed;
        return;
    }
    // The entries first, as every change of a disk's entry takes them, then the records.
    std::optional<DiskEntryLock> entries;
    std::optional<CatalogueChangeLock> held;
    std::optional<std::string> disk_comment = comment;
    std::optional<OpenedSource> opened;
    try {
        // An index asked for is built even from an image that did not change.
        bool index_wanted = options.archives && !disk_has_archive_index(target.disk_id.c_str());
        if (!comment && !index_wanted &&
            (exactly_as_remembered(target) || same_bytes_as_remembered(target, counts))) {
            std::fprintf(stderr, "unchanged %s %s\n", target.disk_id.c_str(), target.path.c_str());
            ++counts.unchanged;
            return;
        }
        entries.emplace();
        held.emplace();
        if (!identify_source(target.path)) {
            tell_failure(target, "missing: no image file, device or folder that can be read "
                                 "(tamsolin status --search DIR finds a moved one)");
            ++counts.failed;
            return;
        }
        opened.emplace(target.path, target.remembered ? target.remembered->partition : 0);
        if (!disk_comment && options.descriptions) {
            disk_comment = described_comment_unless_given(target, opened->medium());
        }
    } catch (const DiskOperationAbandoned& abandoned) {
        tell_failure(target, abandon_cause(abandoned));
        ++counts.failed;
        return;
    }
    UpdateRequest request{target.disk_id.c_str(), disk_comment ? disk_comment->c_str() : nullptr,
                          target.path};
    request.medium = opened->medium();
    request.scan.content_hashes = true;
    request.scan.descriptions = options.descriptions;
    request.scan.archive_members = options.archives;
    UpdateResult result = update_source(request, ScanProgress{});
    if (result.outcome != UpdateOutcome::UPDATED) {
        tell_failure(target, update_problem(result));
        ++counts.failed;
        return;
    }
    std::fprintf(stderr, "updated %s %s (+%u -%u files): %u file%s%s\n", target.disk_id.c_str(),
                 target.path.c_str(), result.added, result.removed, result.files,
                 plural(result.files),
                 result.remembered ? "" : " (its place could not be remembered)");
    keep_scan_findings(target.disk_id.c_str(), target.path, result.findings);
    ++counts.updated;
}

// The disks the words name: a registered disk's ID, or the source of one.
bool targets_of_words(const std::vector<std::string>& words, std::vector<UpkeepTarget>& targets) {
    bool all_known = true;
    for (const std::string& word : words) {
        std::optional<UpkeepTarget> target = registered_disk_named(word);
        std::string path = absolute_source_path(word);
        if (!target) {
            target = registered_disk_of_source(path);
        }
        if (!target) {
            std::fprintf(stderr,
                         "failed %s: neither a registered disk nor the source of one "
                         "(tamsolin register ID SOURCE registers it)\n",
                         word.c_str());
            all_known = false;
            continue;
        }
        targets.push_back(std::move(*target));
    }
    return all_known;
}

} // namespace

int run_update_verb(const UpdateOptions& options) {
    std::optional<std::string> comment;
    if (options.comment) {
        comment = internal_argument(*options.comment, "the comment", DISK_COMMENT_MAX);
        if (!comment) {
            return EXIT_REFUSED;
        }
    }
    int code = open_verb_session();
    if (code != 0) {
        return code;
    }
    std::vector<UpkeepTarget> targets;
    bool all_known = true;
    try {
        if (options.all) {
            // A disk registered from a diskette in a real drive has no source to read again.
            for (UpkeepTarget& target : every_registered_disk()) {
                if (target.remembered) {
                    targets.push_back(std::move(target));
                }
            }
        } else {
            all_known = targets_of_words(options.words, targets);
        }
    } catch (const DiskOperationAbandoned& abandoned) {
        std::fprintf(stderr, "tamsolin: the catalogue could not be read: %s\n",
                     abandon_cause(abandoned).c_str());
        return EXIT_SOME_LEFT_OUT;
    }
    UpdateCounts counts;
    for (const UpkeepTarget& target : targets) {
        update_one(target, comment, options, counts);
    }
    try {
        if (!counts.refreshed.empty()) {
            CatalogueChangeLock held;
            remember_disk_sources(counts.refreshed);
        }
    } catch (const DiskOperationAbandoned& abandoned) {
        std::fprintf(stderr, "tamsolin: the new times of %zu sources could not be remembered: %s\n",
                     counts.refreshed.size(), abandon_cause(abandoned).c_str());
    }
    size_t total = targets.size();
    std::fprintf(stderr, "%zu disk%s: %d updated, %d unchanged, %d failed\n", total,
                 total == 1 ? "" : "s", counts.updated, counts.unchanged, counts.failed);
    return all_known && counts.failed == 0 ? 0 : EXIT_SOME_LEFT_OUT;
}
