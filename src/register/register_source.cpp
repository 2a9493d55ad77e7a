#include "register/register_source.h"

#include "catalog/catalogue_lock.h"
#include "catalog/change_journal.h"
#include "catalog/data_paths.h"
#include "catalog/disk_sources.h"
#include "catalog/record_file.h"
#include "catalog/records.h"
#include "catalog/store.h"
#include "platform/base/little_endian.h"
#include "platform/disk/disk_error.h"
#include "platform/disk/dos_files.h"
#include "platform/disk/fat_boot.h"
#include "platform/disk/packed_medium.h"
#include "platform/disk/source_identity.h"
#include "register/disk_store.h"
#include "register/new_disk_decision.h"
#include "settings/drives.h"

#include <cstring>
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
    bool marker_written = false;
    char old_marker[MARKER_ID_SIZE] = ""; // a marker removed to make room for the new one
};

bool has_old_entry(const DiskReplacement& entry) {
    return entry.old_disk_record != NO_RECORD || !entry.old_files.empty();
}

// The disk whose remembered source this is, still in the catalogue: the same content at
// the same path, or for an image or a device the same content anywhere.
bool remembered_as(const std::string& path, const SourceIdentity& identity,
                   const std::vector<DiskSource>* unsaved, char id_out[MARKER_ID_SIZE]) {
    std::vector<DiskSource> sources = load_disk_sources();
    if (unsaved) {
        sources.insert(sources.end(), unsaved->begin(), unsaved->end());
    }
    for (const DiskSource& source : sources) {
        bool same_place = source.path == path || identity.kind != SourceKind::folder;
        if (same_place && same_identity(source.identity, identity) &&
            is_disk_registered(source.disk_id.c_str())) {
            copy_text_field(id_out, source.disk_id.c_str(), MARKER_ID_SIZE);
            return true;
        }
    }
    return false;
}

// The bytes of the volume the boot sector describes; 0 when it cannot be read.
uint64_t volume_bytes_of_current_drive() {
    uint8_t sector[BOOT_SECTOR_SIZE];
    if (dos_absolute_read(current_drive - 1, 0, 1, sector, sizeof sector) != DOS_OK) {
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
std::string truncation_problem(const SourceIdentity& identity) {
    if (identity.kind != SourceKind::image) {
        return {};
    }
    uint64_t volume = volume_bytes_of_current_drive();
    // A compressed or archived image is measured as it comes out, not as it is stored.
    uint64_t image = packed_image_bytes(current_drive).value_or(identity.size);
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
    DosError result = write_disk_marker(request.disk_id);
    changes.marker_written = result == DOS_OK;
    if (result == DOS_OK) {
        return MarkerState::WRITTEN;
    }
    // Fail is the answer to a device error, which for a marker write is write protection.
    return result == DOS_ERR_FAIL ? MarkerState::WRITE_PROTECTED : MarkerState::NOT_WRITTEN;
}

// Takes back what a failed registration had changed, as far as the source lets it.
void undo_changes(const SourceRequest& request, const Changes& changes) {
    try {
        if (changes.journalled) {
            // Taken back unless the commit was written; then put in place, as a start would.
            settle_unfinished_change(no_name_shown);
        }
        if (changes.marker_written) {
            remove_disk_marker(request.disk_id);
        }
        if (changes.old_marker[0] != 0) {
            write_disk_marker(changes.old_marker);
        }
    } catch (const DiskOperationAbandoned&) {
        // Told to the reporter; the catalogue keeps no disk record of this source either way.
    } catch (const CatalogueBusy&) {
        // The journal stays this program's: its next registration or the next start settles it.
    }
}

void register_steps(const SourceRequest& request, const SourceIdentity& identity,
                    const ScanProgress& progress, SourceResult& result, Changes& changes) {
    const char* id = request.disk_id;
    result.step = RegisterStep::CHECKING;
    bool new_id_registered = is_disk_registered(id);
    char old_id[MARKER_ID_SIZE] = "";
    bool marker_found = read_disk_marker(old_id);
    bool old_id_registered = marker_found && is_disk_registered(old_id);
    bool same_id = marker_found && std::strcmp(old_id, id) == 0;
    NewDiskDecision decision =
        decide_new_disk(marker_found, new_id_registered, same_id, old_id_registered);
    if (decision == NEW_DISK_ALREADY_REGISTERED || decision == NEW_DISK_OTHER_DISK) {
        result.outcome = SourceOutcome::ALREADY_REGISTERED;
        result.known_by_marker = true;
        copy_text_field(result.known_id, old_id, MARKER_ID_SIZE);
        return;
    }
    if (remembered_as(request.path, identity, request.unsaved, result.known_id)) {
        result.outcome = SourceOutcome::ALREADY_REGISTERED;
        return;
    }
    if (decision == NEW_DISK_ASK_OVERWRITE && !request.replace) {
        result.outcome = SourceOutcome::ID_TAKEN;
        return;
    }
    result.problem = truncation_problem(identity);
    if (!result.problem.empty()) {
        return;
    }

    // Nothing has changed so far; from here a failure takes back what was done.
    result.step = RegisterStep::MARKER;
    if (marker_found && request.write_marker && !source_read_only(request.path)) {
        remove_disk_marker(old_id);
        copy_text_field(changes.old_marker, old_id, MARKER_ID_SIZE);
    }
    result.marker = write_marker(request, changes);

    result.step = RegisterStep::SCAN;
    // The disk replaced, or the files of an unfinished registration under this ID, stay
    // until the new entry is whole, and the new files are seen by no one until then; a kill
    // meanwhile is settled at the next start. Only an old entry is worth waiting for the
    // medium at each step: a batch of fresh disks goes at the speed of the page cache.
    changes.replacement = describe_disk_entry(id);
    changes.replacement.wait_for_medium = has_old_entry(changes.replacement);
    begin_disk_replacement(changes.replacement);
    changes.journalled = true;
    ScanProgress counting = progress;
    counting.file = [&](const char* name) {
        ++result.files;
        if (progress.file) {
            progress.file(name);
        }
    };
    counting.stored = [&](uint32_t number) { changes.replacement.new_files.push_back(number); };
    if (scan_disk_with(id, counting) != SCAN_COMPLETE) {
        result.problem = "the directory tree could not be read whole";
        abandon_disk_operation();
    }

    result.step = RegisterStep::DISK_RECORD;
    DiskRecord record = measure_disk_record(id, request.comment);
    commit_disk_replacement(changes.replacement, record, no_name_shown);
    result.outcome = SourceOutcome::REGISTERED;
}

// The identity of the source as registered (with its marker, when one was written) kept for
// its disk. A batch keeps it in its unsaved list; while another program has the catalogue
// open the list is saved at once, still under the lock, so that a batch there sees this
// source registered even where no marker tells.
void remember_registered(const SourceRequest& request, SourceResult& result) {
    try {
        std::optional<SourceIdentity> now = identify_source(request.path);
        result.remembered = now.has_value();
        if (now && request.unsaved) {
            request.unsaved->push_back({request.disk_id, *now, request.path});
            if (catalogue_shared()) {
                remember_disk_sources(*request.unsaved);
                request.unsaved->clear();
            }
        } else if (now) {
            remember_disk_source({request.disk_id, *now, request.path});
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
        try {
            register_steps(request, *identity, progress, result, changes);
            if (result.outcome == SourceOutcome::REGISTERED) {
                remember_registered(request, result);
            }
        } catch (const DiskOperationAbandoned&) {
            undo_changes(request, changes);
            result.outcome = SourceOutcome::FAILED;
            return result;
        } catch (const CatalogueBusy&) {
            undo_changes(request, changes);
            throw;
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
