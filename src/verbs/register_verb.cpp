#include "verbs/register_verb.h"

#include "catalog/content_hashes.h"
#include "catalog/data_paths.h"
#include "catalog/disk_sources.h"
#include "catalog/store.h"
#include "maint/work_files.h"
#include "platform/disk/disk_error.h"
#include "platform/disk/source_identity.h"
#include "platform/host/command_output.h"
#include "platform/terminal/cp437_utf8.h"
#include "register/disk_store.h"
#include "register/register_source.h"
#include "register/scan_extras.h"
#include "verbs/verb_arguments.h"
#include "verbs/verb_session.h"

#include <cstdio>
#include <optional>

namespace {

constexpr int EXIT_SOME_LEFT_OUT = 1;
// On a terminal the progress line is redrawn after this many files of one source.
constexpr uint32_t PROGRESS_STEP_FILES = 64;
// A batch writes the remembered sources after this many disks, and at its end: each write
// waits for the disk, and a batch killed meanwhile loses at most these lines.
constexpr size_t SOURCES_SAVE_STEP = 32;

struct BatchCounts {
    int registered = 0;
    int skipped = 0;
    int failed = 0;
};

// The line on standard error that a terminal shows while a source is read, and takes back.
struct ProgressLine {
    bool shown = standard_error_is_terminal();
    int total = 0;
    int number = 0;

    void show(const char* id, const std::string& path, uint32_t files) const {
        if (shown) {
            std::fprintf(stderr, "\r[%d/%d] %s %s: %u files\033[K", number, total, id, path.c_str(),
                         files);
            std::fflush(stderr);
        }
    }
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

// The character as U+XXXX, for a message that names one the catalogue cannot hold.
std::string code_point_text(char32_t refused) {
    char text[sizeof "U+10FFFF"];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(refused));
    return text;
}

// The disk comment FILE_ID.DIZ offers the source in drive A:; empty when it offers none or
// one the catalogue cannot hold (which is told).
std::string described_disk_comment(const char* id, const std::string& path) {
    std::string comment;
    char32_t refused = 0;
    if (read_disk_description(comment, refused) == DiskDescription::REFUSED) {
        std::fprintf(stderr, "%s %s: FILE_ID.DIZ not taken: %s has no place in the catalogue\n", id,
                     path.c_str(), code_point_text(refused).c_str());
    }
    return comment;
}

// What the scan of a registered source found besides its records: the content hashes go
// beside the catalogue, and the descriptions left out and the files not read are told.
void keep_scan_findings(const char* id, const std::string& path) {
    collect_file_hashes();
    for (const RefusedDescription& left_out : scan_harvest.refused) {
        std::fprintf(stderr,
                     "%s %s: the description of %s not taken: %s has no place in the "
                     "catalogue\n",
                     id, path.c_str(), internal_to_utf8(left_out.path).c_str(),
                     code_point_text(left_out.refused).c_str());
    }
    for (const std::string& unread : scan_harvest.unhashed) {
        std::fprintf(stderr, "%s %s: %s could not be read: no content hash\n", id, path.c_str(),
                     internal_to_utf8(unread).c_str());
    }
    try {
        store_content_hashes(scan_harvest.hashes);
    } catch (const DiskOperationAbandoned&) {
        std::fprintf(stderr, "%s %s: the content hashes could not be kept: %s\n", id, path.c_str(),
                     last_disk_failure().c_str());
    }
}

// Registers one source and tells what became of it in one line.
SourceResult register_one(const char* id, const std::string& given, const RegisterOptions& options,
                          const std::string& comment, const ProgressLine& progress,
                          std::vector<DiskSource>* unsaved = nullptr) {
    std::string path = absolute_source_path(given);
    forget_disk_failure();
    std::optional<SourceIdentity> identity = identify_source(path);
    if (!identity) {
        SourceResult missing;
        std::fprintf(stderr, "failed %s: no image file, device or folder that can be read\n",
                     path.c_str());
        return missing;
    }
    insert_source(path);
    std::string disk_comment = comment;
    if (options.descriptions && comment.empty()) {
        disk_comment = described_disk_comment(id, path);
    }
    scan_harvest = ScanHarvest{};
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
    SourceRequest request{id,     disk_comment.c_str(), !options.no_marker, options.replace, path,
                          unsaved};
    SourceResult result = register_source(request, shown);
    if (result.marker == MarkerState::NOT_WRITTEN && marker_write_refused()) {
        result.marker = MarkerState::WRITE_PROTECTED;
    }
    progress.clear();
    switch (result.outcome) {
    case SourceOutcome::REGISTERED:
        std::fprintf(stderr, "%s %s: %u file%s%s%s\n", id, path.c_str(), result.files,
                     result.files == 1 ? "" : "s", marker_note(result.marker),
                     result.remembered ? "" : " (its place could not be remembered)");
        keep_scan_findings(id, path);
        break;
    case SourceOutcome::ALREADY_REGISTERED:
        std::fprintf(stderr, "skipped %s: already registered as %s (%s)\n", path.c_str(),
                     result.known_id,
                     result.known_by_marker ? "its marker" : "its remembered source");
        break;
    case SourceOutcome::ID_TAKEN:
        // A batch takes the next free ID instead; a single ID is told by its caller.
        break;
    case SourceOutcome::FAILED: {
        const std::string& cause =
            last_disk_failure().empty() ? result.problem : last_disk_failure();
        std::fprintf(stderr, "failed %s: %s: %s\n", path.c_str(), step_text(result.step),
                     cause.empty() ? "disk operation error" : cause.c_str());
        break;
    }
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
    SourceResult result = register_one(id->c_str(), options.words[1], options, comment, progress);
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
    } catch (const DiskOperationAbandoned&) {
        std::fprintf(stderr, "tamsolin: the places of %zu disks could not be remembered: %s\n",
                     unsaved.size(), last_disk_failure().c_str());
    }
    unsaved.clear();
}

// The first ID from `id` on that no disk of the catalogue has; nullopt past the last one.
std::optional<std::string> free_id_from(std::optional<std::string> id) {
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
    for (const std::string& source : options.words) {
        SourceResult result;
        ++progress.number;
        // Another program may take the free ID first; the check under the lock tells, and
        // the source goes under the next one.
        for (id = free_id_from(id); id; id = free_id_from(next_disk_id(*id))) {
            result = register_one(id->c_str(), source, options, comment, progress, &unsaved);
            if (result.outcome != SourceOutcome::ID_TAKEN) {
                break;
            }
        }
        if (!id) {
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
        } else if (result.outcome == SourceOutcome::ALREADY_REGISTERED) {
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
    return counts.registered == progress.total ? 0 : EXIT_SOME_LEFT_OUT;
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
    }
    // Every file is read to hash its content, so that duplicates can be found by it.
    scan_extras.content_hashes = options.content_hashes;
    scan_extras.descriptions = options.descriptions;
    return options.first_id.empty() ? register_single(options, *comment)
                                    : register_batch(options, *comment);
}
