#include "register/register_source.h"

#include "catalog/catalogue_index.h"
#include "catalog/catalogue_lock.h"
#include "catalog/change_journal.h"
#include "catalog/data_paths.h"
#include "catalog/disk_sources.h"
#include "catalog/record_file.h"
#include "catalog/records.h"
#include "catalog/store.h"
#include "platform/base/little_endian.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/fat/fat_boot.h"
#include "platform/disk/hash/image_content.h"
#include "platform/disk/image/packed_medium.h"
#include "platform/disk/image/source_identity.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/disk/medium/drive_medium.h"
#include "register/disk_store.h"
#include "register/new_disk_decision.h"
#include "register/update_disk.h"

#include <cstring>
#include <exception>
#include <new>
#include <optional>

namespace {

constexpr uint32_t BOOT_SECTOR_SIZE = 512;

void no_name_shown(const char*) {}

// What the steps have changed so far, for taking it back when a later step fails.
struct Changes {
    // The entry the ID had (a disk replaced, or file records left without one, or nothing)
    // replaced in one step through the change journal.
    DiskReplacement replacement;
    bool journalled = false;
    // A marker write was tried: a failed one may still have left the entry behind.
    bool marker_tried = false;
    char old_marker[MARKER_ID_SIZE] = ""; // a marker removed to make room for the new one
};

bool has_old_entry(const DiskReplacement& entry) {
    return entry.old_disk_record != NO_RECORD || !entry.old_files.empty();
}

// What the remembered sources of disks still in the catalogue say of this source.
struct RememberedMatch {
    SourceOutcome outcome = SourceOutcome::REGISTERED; // REGISTERED: nothing is known of it
    const DiskSource* source = nullptr;
};

// A folder is the same source at the same path with the same identity. An image or a
// device is the same when it is a copy byte for byte: the same size, and an image whose
// content hashes as remembered (its times aside), or for a line without that hash the
// remembered identity. So a compressed form of an image is a source of its own.
RememberedMatch match_remembered(const SourceRequest& request, const SourceIdentity& identity,
                                 const std::vector<DiskSource>& sources) {
    const std::string& path = request.path;
    std::optional<uint64_t> content;
    bool hashed = false;
    auto same_content = [&](const DiskSource& source) {
        if (identity.kind == SourceKind::FOLDER) {
            return source.path == path && same_identity(source.identity, identity);
        }
        if (!source.content || identity.kind != SourceKind::IMAGE) {
            return same_identity(source.identity, identity);
        }
        // A copy byte for byte begins with the same sectors: only then is it read whole.
        if (source.identity.size != identity.size ||
            source.identity.fingerprint != identity.fingerprint) {
            return false;
        }
        if (!hashed) {
            content = image_content_hash(path);
            hashed = true;
        }
        return content == source.content;
    };
    // Two partitions of one image are two sources.
    int partition = drive_partition(request.medium.drive);
    RememberedMatch copy;
    for (const DiskSource& source : sources) {
        if (source.partition != partition || !same_content(source) ||
            !is_disk_registered(source.disk_id.c_str())) {
            continue;
        }
        if (source.path == path) {
            return {SourceOutcome::ALREADY_REGISTERED, &source};
        }
        if (!copy.source) {
            copy = {SourceOutcome::COPY, &source};
        }
    }
    if (copy.source) {
        return copy;
    }
    for (const DiskSource& source : sources) {
        if (source.path == path && source.partition == partition &&
            is_disk_registered(source.disk_id.c_str())) {
            return {SourceOutcome::CHANGED, &source};
        }
    }
    return {};
}

// The bytes of the volume the boot sector describes; 0 when it cannot be read.
uint64_t volume_bytes_of(const ScanMedium& medium) {
    uint8_t sector[BOOT_SECTOR_SIZE];
    if (dos_absolute_read(medium.drive - 1, 0, 1, sector, sizeof sector) != DOS_OK) {
        return 0;
    }
    uint64_t total_sectors = load_16(sector + BPB_TotSec16);
    if (total_sectors == 0) {
        total_sectors = load_32(sector + BPB_TotSec32);
    }
    return total_sectors * load_16(sector + BPB_BytsPerSec);
}

// An image cut short holds a volume whose end is missing: its directories may still read,
// but what it would catalogue is not the diskette. Empty when nothing is wrong.
std::string truncation_problem(const ScanMedium& medium, const SourceIdentity& identity) {
    if (identity.kind != SourceKind::IMAGE) {
        return {};
    }
    uint64_t volume = volume_bytes_of(medium);
    // A compressed or archived image is measured as it comes out, not as it is stored.
    uint64_t image = packed_image_bytes(medium.drive).value_or(identity.size);
    if (volume <= image) {
        return {};
    }
    return "the image is truncated: " + std::to_string(image) + " bytes of a " +
           std::to_string(volume) + "-byte volume";
}

MarkerState write_marker(const SourceRequest& request, Changes& changes) {
    if (!request.write_marker) {
        return MarkerState::NOT_ASKED;
    }
    if (source_read_only(request.path)) {
        return MarkerState::READ_ONLY;
    }
    changes.marker_tried = true;
    DosError result = write_disk_marker(request.disk_id, request.medium);
    if (result == DOS_OK) {
        return MarkerState::WRITTEN;
    }
    // The source is registered without a marker; one left in part must not name it. One that
    // will not go either names the disk all the same once it is registered.
    try {
        take_off_disk_marker(request.disk_id, request.medium);
    } catch (const DiskOperationAbandoned&) {
    }
    // Fail is the answer to a device error, which for a marker write is write protection.
    return result == DOS_ERR_FAIL ? MarkerState::WRITE_PROTECTED : MarkerState::NOT_WRITTEN;
}

// Whether the change a step failed in had been committed, and so is in place now or will be
// at the next start: the source is then registered after all.
bool settled_as_committed(const Changes& changes) {
    if (!changes.journalled) {
        return false;
    }
    try {
        // Taken back unless the commit was written; then put in place, as a start would.
        return settle_unfinished_change(no_name_shown) == Recovery::COMPLETED;
    } catch (const DiskOperationAbandoned&) {
        // Left to the next start, which does what the journal says.
        return unfinished_change_committed();
    }
}

// Takes back what a failed registration had changed, as far as the source lets it; false
// when the registration had gone through after all and stays.
bool undo_changes(const SourceRequest& request, const Changes& changes) {
    if (settled_as_committed(changes)) {
        return false;
    }
    try {
        if (changes.marker_tried) {
            take_off_disk_marker(request.disk_id, request.medium);
        }
        if (changes.old_marker[0] != 0) {
            write_disk_marker(changes.old_marker, request.medium);
        }
    } catch (const DiskOperationAbandoned&) {
        // Told to the reporter; the catalogue keeps no disk record of this source either way.
    } catch (const CatalogueBusy&) {
        // The journal stays this program's: its next registration or the next start settles it.
    }
    return true;
}

void register_steps(const SourceRequest& request, const SourceIdentity& identity,
                    const ScanProgress& progress, SourceResult& result, Changes& changes) {
    const char* id = request.disk_id;
    result.step = RegisterStep::CHECKING;
    // Every write of this registration keeps the catalogue index, where one is used.
    follow_catalogue_changes();
    IndexedWrites indexed;
    bool new_id_registered = is_disk_registered(id);
    char old_id[MARKER_ID_SIZE] = "";
    bool marker_found = read_disk_marker(old_id, request.medium);
    bool old_id_registered = marker_found && is_disk_registered(old_id);
    bool same_id = marker_found && std::strcmp(old_id, id) == 0;
    NewDiskDecision decision =
        decide_new_disk(marker_found, new_id_registered, same_id, old_id_registered);
    std::vector<DiskSource> sources = remembered_candidates(request.path, identity);
    if (request.unsaved) {
        sources.insert(sources.end(), request.unsaved->begin(), request.unsaved->end());
    }
    RememberedMatch remembered = match_remembered(request, identity, sources);
    if (decision == NewDiskDecision::ALREADY_REGISTERED ||
        decision == NewDiskDecision::OTHER_DISK) {
        // The marker's disk, remembered here and changed since: Update's work, which a
        // replace of the disk by its own ID does too.
        bool changed_here = remembered.outcome == SourceOutcome::CHANGED &&
                            disk_ids_equal(remembered.source->disk_id.c_str(), old_id);
        copy_text_field(result.known_id, old_id, MARKER_ID_SIZE);
        if (changed_here && !(request.replace && same_id)) {
            result.outcome = SourceOutcome::CHANGED;
            result.known_path = remembered.source->path;
            return;
        }
        if (!changed_here) {
            result.outcome = SourceOutcome::ALREADY_REGISTERED;
            result.known_by_marker = true;
            return;
        }
        remembered = {};
    }
    // A changed source given its own ID to replace is read anew, its comments kept.
    bool replacing_itself = remembered.outcome == SourceOutcome::CHANGED && request.replace &&
                            disk_ids_equal(remembered.source->disk_id.c_str(), id);
    bool copy_wanted = remembered.outcome == SourceOutcome::COPY && request.copies;
    if (remembered.source && !replacing_itself && !copy_wanted) {
        result.outcome = remembered.outcome;
        copy_text_field(result.known_id, remembered.source->disk_id.c_str(), MARKER_ID_SIZE);
        result.known_path = remembered.source->path;
        return;
    }
    if (decision == NewDiskDecision::ASK_OVERWRITE && !request.replace) {
        result.outcome = SourceOutcome::ID_TAKEN;
        return;
    }
    result.problem = truncation_problem(request.medium, identity);
    if (!result.problem.empty()) {
        return;
    }

    // A disk replaced keeps the comments of its files that stayed, as Update keeps them,
    // and its own comment unless another is given.
    CommentTable saved;
    int saved_count = 0;
    char comment[DISK_COMMENT_SIZE] = "";
    copy_text_field(comment, request.comment, DISK_COMMENT_SIZE);
    if (new_id_registered) {
        saved_count = allocate_comment_table(saved, COMMENT_TABLE_START)
                          ? collect_file_comments(saved, id)
                          : -1;
        if (saved_count < 0) {
            result.problem = "more files than a replace can keep the comments of";
            return;
        }
        if (comment[0] == 0) {
            previous_disk_comment(id, comment);
        }
    }

    // Nothing has changed so far; from here a failure takes back what was done. The disk
    // replaced, or the files of an unfinished registration under this ID, stay until the new
    // entry is whole, and the new files are seen by no one until then; a kill meanwhile is
    // settled at the next start. Only an old entry is worth waiting for the medium at each
    // step: a batch of fresh disks goes at the speed of the page cache. The journal comes
    // before the marker, so that a catalogue that takes no writes (a change left unfinished
    // that cannot be settled, a full disk) fails the source before its marker is written.
    result.step = RegisterStep::DISK_RECORD;
    changes.replacement = describe_disk_entry(id);
    changes.replacement.wait_for_medium = has_old_entry(changes.replacement);
    begin_disk_replacement(changes.replacement);
    changes.journalled = true;

    result.step = RegisterStep::MARKER;
    if (marker_found && request.write_marker && !source_read_only(request.path)) {
        // Put back after a failure, also one in the middle of the removal.
        copy_text_field(changes.old_marker, old_id, MARKER_ID_SIZE);
        remove_disk_marker(old_id, request.medium);
    }
    result.marker = write_marker(request, changes);

    result.step = RegisterStep::SCAN;
    ScanProgress counting = progress;
    counting.file = [&](const char* name) {
        ++result.files;
        if (progress.file) {
            progress.file(name);
        }
    };
    counting.stored = [&](uint32_t number, const FileRecord&) {
        changes.replacement.new_files.push_back(number);
    };
    ScanOptions options = request.scan;
    options.saved = saved.entries;
    options.saved_count = saved_count;
    result.findings = scan_medium(request.medium, id, options, counting);
    if (result.findings.outcome != ScanOutcome::COMPLETE) {
        result.problem = "the directory tree could not be read whole";
        throw DiskOperationAbandoned{result.findings.failure};
    }

    result.step = RegisterStep::DISK_RECORD;
    DiskRecord record = measure_disk_record(id, comment, request.medium);
    commit_disk_replacement(changes.replacement, record, no_name_shown);
    result.outcome = SourceOutcome::REGISTERED;
}

// Remembers where the registered source lies, with its marker when one was written. While
// another program has the catalogue open, a batch's sources are saved at once, under the
// lock, so that the other program's next look finds them.
void remember_registered(const SourceRequest& request, SourceResult& result) {
    try {
        std::optional<DiskSource> now = source_as_it_is(request.disk_id, request.path);
        result.remembered = now.has_value();
        if (now) {
            now->partition = drive_partition(request.medium.drive);
        }
        if (now && request.unsaved) {
            request.unsaved->push_back(std::move(*now));
            if (catalogue_shared()) {
                remember_disk_sources(*request.unsaved);
                request.unsaved->clear();
            }
        } else if (now) {
            remember_disk_source(*now);
        }
    } catch (const DiskOperationAbandoned&) {
        result.remembered = false;
    }
}

} // namespace

SourceResult register_source(const SourceRequest& request, const ScanProgress& progress) {
    SourceResult result;
    std::optional<SourceIdentity> identity = identify_source(request.path);
    if (!identity) {
        result.problem = "cannot be read";
        return result;
    }
    Changes changes;
    try {
        // The checks that decide and the change they decide, one program at a time: no two
        // take one ID or one image. The catalogue is held alone throughout, the scan of the
        // source included: a reader waits a moment, and the many small steps cost one hold.
        DiskEntryLock entries;
        CatalogueChangeLock changing;
        bool failed = false;
        try {
            register_steps(request, *identity, progress, result, changes);
        } catch (const DiskOperationAbandoned& abandoned) {
            result.failure = abandoned.error;
            failed = true;
        } catch (const CatalogueBusy&) {
            undo_changes(request, changes);
            throw;
        } catch (const std::bad_alloc&) {
            result.problem = "not enough memory";
            failed = true;
        } catch (const std::exception& error) {
            result.problem = error.what();
            failed = true;
        }
        if (failed) {
            if (undo_changes(request, changes)) {
                result.outcome = SourceOutcome::FAILED;
                return result;
            }
            result.outcome = SourceOutcome::REGISTERED;
        }
        if (result.outcome == SourceOutcome::REGISTERED) {
            remember_registered(request, result);
        }
    } catch (const CatalogueBusy& busy) {
        result.outcome = SourceOutcome::FAILED;
        result.problem = "the catalogue is busy";
        if (busy.holder_pid > 0) {
            result.problem += ": process " + std::to_string(busy.holder_pid) + " holds it";
        }
        return result;
    }
    return result;
}
