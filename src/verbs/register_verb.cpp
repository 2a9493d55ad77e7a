#include "verbs/register_verb.h"

#include "catalog/catalogue_index.h"
#include "catalog/catalogue_lock.h"
#include "catalog/content_hashes.h"
#include "catalog/data_paths.h"
#include "catalog/disk_sources.h"
#include "catalog/store.h"
#include "maint/work_files.h"
#include "platform/disk/image/source_identity.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/host/command_output.h"
#include "register/disk_store.h"
#include "register/register_source.h"
#include "verbs/scan_findings.h"
#include "verbs/verb_arguments.h"
#include "verbs/verb_session.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <new>
#include <optional>

namespace {

// Stands for a source that was skipped as well as for one that failed.
constexpr int EXIT_SOME_LEFT_OUT = 1;
// On a terminal the progress line is redrawn after this many files of one source.
constexpr uint32_t PROGRESS_STEP_FILES = 64;
// A batch writes the remembered sources after this many disks, and at its end: each write
// waits for the disk, and a batch killed meanwhile loses at most these lines.
constexpr size_t SOURCES_SAVE_STEP = 32;

// Each source of a batch falls into exactly one of these, so the three add up to the number of
// sources given.
struct BatchCounts {
    int registered = 0;
    int skipped = 0;
    int failed = 0;
};

// The line on standard error that a terminal shows while a source is read, and takes back.
struct ProgressLine {
    // Off when standard error goes to a file or a pipe, which keeps the escape sequences out of
    // it.
    bool shown = standard_error_is_terminal();
    int total = 0;
    int number = 0;

    void show(const char* id, const std::string& path, uint32_t files) const {
        if (shown) {
            // The carriage return goes back to the start of the line and the closing sequence
            // erases the rest, so a shorter text leaves no tail of a longer one.
            std::fprintf(stderr, "\r[%d/%d] %s %s: %u files\033[K", number, total, id, path.c_str(),
                         files);
            std::fflush(stderr);
        }
    }
    // Must run before the outcome is told, or that message would start behind the progress text.
    void clear() const {
        if (shown) {
            std::fputs("\r\033[K", stderr);
        }
    }
};

const char* step_text(RegisterStep step) {
    switch (step) {
    case RegisterStep::CHECKING:
        return "checking the source";
    case RegisterStep::MARKER:
        return "writing the marker";
    case RegisterStep::SCAN:
        return "reading the directory tree";
    case RegisterStep::DISK_RECORD:
        return "storing the disk record";
    }
    return "";
}

// The text follows the file count directly, so it brings its own comma; it is empty when the
// marker was written or not asked for.
const char* marker_note(MarkerState marker) {
    switch (marker) {
    case MarkerState::READ_ONLY:
        return ", no marker: the source is read-only";
    case MarkerState::WRITE_PROTECTED:
        return ", no marker: the medium is write-protected";
    case MarkerState::NOT_WRITTEN:
        return ", no marker: it could not be created";
    case MarkerState::WRITTEN:
    case MarkerState::NOT_ASKED:
        break;
    }
    return "";
}

// The line of a source that failed in `step`, its cause as the failure told it.
SourceResult failed_source(const std::string& path, RegisterStep step, const std::string& cause) {
    std::fprintf(stderr, "failed %s: %s: %s\n", path.c_str(), step_text(step),
                 cause.empty() ? "disk operation error" : cause.c_str());
    SourceResult failed;
    failed.step = step;
    return failed;
}

SourceResult register_source_at(const char* id, const std::string& path,
                                const RegisterOptions& options, const std::string& comment,
                                const ProgressLine& progress, std::vector<DiskSource>* unsaved) {
    std::optional<SourceIdentity> identity = identify_source(path);
    if (!identity) {
        SourceResult missing;
        std::fprintf(stderr, "failed %s: no image file, device or folder that can be read\n",
                     path.c_str());
        return missing;
    }
    OpenedSource source(path, options.partition);
    std::string disk_comment = comment;
    if (options.descriptions && comment.empty()) {
        disk_comment = described_disk_comment(source.medium(), id, path);
    }
    uint32_t files = 0;
    ScanProgress shown{
        nullptr,
        [&](const char*) {
            if (++files % PROGRESS_STEP_FILES == 1) {
                progress.show(id, path, files);
            }
        },
        nullptr,
        nullptr,
    };
    progress.show(id, path, 0);
    SourceRequest request{id,      disk_comment.c_str(), !options.no_marker, options.replace, path,
                          unsaved, options.copies};
    request.medium = source.medium();
    // Every file is read to hash its content, so that duplicates can be found by it.
    request.scan.content_hashes = options.content_hashes;
    request.scan.descriptions = options.descriptions;
    request.scan.archive_members = options.archives;
    // One hold of the catalogue for the source and what its scan found (the disk entries
    // first, as every program takes them): the many small steps of a batch cost one hold.
    SourceResult result;
    std::optional<DiskEntryLock> entries;
    std::optional<CatalogueChangeLock> changing;
    try {
        entries.emplace();
        changing.emplace();
        result = register_source(request, shown);
    } catch (const CatalogueBusy& busy) {
        result.outcome = SourceOutcome::FAILED;
        result.problem = catalogue_busy_text(busy);
    }
    if (result.marker == MarkerState::NOT_WRITTEN && marker_write_refused()) {
        result.marker = MarkerState::WRITE_PROTECTED;
    }
    progress.clear();
    switch (result.outcome) {
    case SourceOutcome::REGISTERED:
        std::fprintf(stderr, "%s %s: %u file%s%s%s\n", id, path.c_str(), result.files,
                     result.files == 1 ? "" : "s", marker_note(result.marker),
                     result.remembered ? "" : " (its place could not be remembered)");
        keep_scan_findings(id, path, result.findings);
        break;
    case SourceOutcome::ALREADY_REGISTERED:
        std::fprintf(stderr, "skipped %s: already registered as %s (%s)\n", path.c_str(),
                     result.known_id,
                     result.known_by_marker ? "its marker" : "its remembered source");
        break;
    case SourceOutcome::COPY:
        std::fprintf(stderr, "skipped %s: a copy of %s (%s); --copies registers it\n", path.c_str(),
                     result.known_id, result.known_path.c_str());
        break;
    case SourceOutcome::CHANGED:
        std::fprintf(stderr, "skipped %s: changed since registered as %s: tamsolin update %s\n",
                     path.c_str(), result.known_id, result.known_id);
        break;
    case SourceOutcome::ID_TAKEN:
        // A batch takes the next free ID instead; a single ID is told by its caller.
        break;
    case SourceOutcome::FAILED:
        failed_source(path, result.step,
                      result.failure ? disk_error_line(*result.failure) : result.problem);
        break;
    }
    return result;
}

// Registers one source and tells what became of it in one line. A failure that the steps
// do not take back themselves comes before any change (reading the source's FILE_ID.DIZ,
// finding a free ID), so it ends this source alone.
SourceResult register_one(const std::string& given, const ProgressLine& progress,
                          const std::function<SourceResult(const std::string&)>& attempt) {
    std::string path = absolute_source_path(given);
    SourceResult result;
    try {
        result = attempt(path);
    } catch (const DiskOperationAbandoned& abandoned) {
        progress.clear();
        result = failed_source(path, RegisterStep::CHECKING, abandon_cause(abandoned));
    } catch (const std::bad_alloc&) {
        progress.clear();
        result = failed_source(path, RegisterStep::CHECKING, "not enough memory");
    } catch (const std::exception& error) {
        progress.clear();
        result = failed_source(path, RegisterStep::CHECKING, error.what());
    }
    std::fflush(stderr);
    return result;
}

int register_single(const RegisterOptions& options, const std::string& comment) {
    std::optional<std::string> id = catalogue_disk_id(options.words[0]);
    if (!id) {
        std::fprintf(stderr, "tamsolin: '%s' is no disk ID: 1 to 4 letters or digits\n",
                     options.words[0].c_str());
        return EXIT_REFUSED;
    }
    ProgressLine progress;
    progress.total = 1;
    progress.number = 1;
    SourceResult result = register_one(options.words[1], progress, [&](const std::string& path) {
        return register_source_at(id->c_str(), path, options, comment, progress, nullptr);
    });
    switch (result.outcome) {
    case SourceOutcome::REGISTERED:
        return 0;
    case SourceOutcome::ID_TAKEN:
        std::fprintf(stderr,
                     "tamsolin: disk %s is already in the catalogue; --replace replaces it\n",
                     id->c_str());
        return EXIT_REFUSED;
    default:
        return EXIT_SOME_LEFT_OUT;
    }
}

// Writes the sources a batch has registered so far into QM_SOURCES.TXT.
void save_remembered(std::vector<DiskSource>& unsaved) {
    try {
        remember_disk_sources(unsaved);
    } catch (const DiskOperationAbandoned& abandoned) {
        std::fprintf(stderr, "tamsolin: the places of %zu disks could not be remembered: %s\n",
                     unsaved.size(), abandon_cause(abandoned).c_str());
    }
    unsaved.clear();
}

// The first ID from `id` on that no disk of the catalogue has; nullopt past the last one.
std::optional<std::string> free_id_from(std::optional<std::string> id) {
    // With T001 and T002 taken, a start at T001 gives T003.
    while (id && is_disk_registered(id->c_str())) {
        id = next_disk_id(*id);
    }
    return id;
}

int register_batch(const RegisterOptions& options, const std::string& comment) {
    std::optional<std::string> first = catalogue_disk_id(options.first_id);
    bool counts_up = first && first->find_first_of("0123456789") != std::string::npos;
    if (!counts_up) {
        std::fprintf(stderr,
                     "tamsolin: '%s' cannot start a batch: 1 to 4 letters or digits, "
                     "with digits to count up (T001, T002, ...)\n",
                     options.first_id.c_str());
        return EXIT_REFUSED;
    }
    ProgressLine progress;
    progress.total = static_cast<int>(options.words.size());
    BatchCounts counts;
    std::vector<DiskSource> unsaved;
    std::optional<std::string> id = first;
    std::string last_id = *first;
    bool ids_used_up = false;
    for (const std::string& source : options.words) {
        ++progress.number;
        SourceResult result = register_one(source, progress, [&](const std::string& path) {
            // Another program may take the free ID first; the check under the lock tells, and
            // the source goes under the next one.
            SourceResult attempt;
            for (id = free_id_from(id); id; id = free_id_from(next_disk_id(*id))) {
                attempt =
                    register_source_at(id->c_str(), path, options, comment, progress, &unsaved);
                if (attempt.outcome != SourceOutcome::ID_TAKEN) {
                    break;
                }
            }
            ids_used_up = !id;
            return attempt;
        });
        if (ids_used_up) {
            int left = progress.total - progress.number + 1;
            std::fprintf(stderr,
                         "tamsolin: no disk ID after %s fits in 4 characters; the batch ends "
                         "with %d source%s not registered\n",
                         last_id.c_str(), left, left == 1 ? "" : "s");
            counts.failed += left;
            break;
        }
        if (unsaved.size() >= SOURCES_SAVE_STEP) {
            save_remembered(unsaved);
        }
        if (result.outcome == SourceOutcome::REGISTERED) {
            ++counts.registered;
            last_id = *id;
            id = next_disk_id(*id);
        } else if (result.outcome == SourceOutcome::ALREADY_REGISTERED ||
                   result.outcome == SourceOutcome::COPY ||
                   result.outcome == SourceOutcome::CHANGED) {
            ++counts.skipped;
        } else {
            ++counts.failed;
        }
    }
    save_remembered(unsaved);
    std::fprintf(stderr,
                 "%d source%s: %d registered, %d skipped as already registered, %d failed\n",
                 progress.total, progress.total == 1 ? "" : "s", counts.registered, counts.skipped,
                 counts.failed);
    // A source found registered already is done: a batch run again is no failure.
    return counts.failed == 0 ? 0 : EXIT_SOME_LEFT_OUT;
}

} // namespace

int run_register_verb(const RegisterOptions& options) {
    std::optional<std::string> comment =
        internal_argument(options.comment, "the comment", DISK_COMMENT_MAX);
    if (!comment) {
        return EXIT_REFUSED;
    }
    int code = open_verb_session();
    if (code != 0) {
        return code;
    }
    try {
        sweep_left_work_files(data_paths.program_dir.c_str());
    } catch (const DiskOperationAbandoned&) {
        // Left for the next start or Optimize; the registration does not need the room.
    } catch (const CatalogueBusy&) {
        // The same: another program that has just begun holds the catalogue.
    }
    // A batch asks the catalogue the same at every source: it is read once, not per source.
    use_catalogue_index(true);
    return options.first_id.empty() ? register_single(options, *comment)
                                    : register_batch(options, *comment);
}
