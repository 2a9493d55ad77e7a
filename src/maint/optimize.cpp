#include "maint/optimize.h"

#include "catalog/archive_index.h"
#include "catalog/catalogue_lock.h"
#include "catalog/change_journal.h"
#include "catalog/content_hashes.h"
#include "catalog/data_paths.h"
#include "catalog/disk_sources.h"
#include "catalog/long_names.h"
#include "catalog/record_file.h"
#include "catalog/records.h"
#include "maint/compaction.h"
#include "maint/disk_sort.h"
#include "maint/maint_window.h"
#include "maint/work_files.h"
#include "platform/base/ascii_text.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"
#include "tui/dialogs.h"
#include "tui/disk_operation.h"

#include <cstring>
#include <string>
#include <unordered_set>

namespace {

struct DatabaseFile {
    const char* name;
    uint32_t record_size;
};

// In the order they are compacted, which is also the order of the failure list.
constexpr DatabaseFile DATABASE_FILES[] = {
    {"QM_PROGS.DAT", PROGRAM_RECORD_SIZE},
    {"QM_DISKS.DAT", DISK_RECORD_SIZE},
    {"QM_FILES.DAT", FILE_RECORD_SIZE},
};
constexpr int FAILED_LIST_SIZE = 40;

// The free space of the drive that holds the program's folder; false after a disk error.
// A change of a disk's entry left unfinished names records by number, which the rewrite
// is about to change: it is settled first.
bool settle_and_measure_free_space(uint64_t& free_bytes) {
    return run_disk_operation([&] {
        settle_unfinished_change([](const char*) {});
        if (dos_get_free_bytes(data_paths.program_dir.c_str(), free_bytes) != DOS_OK) {
            report_disk_error();
        }
    });
}

// The IDs of the disks in the catalogue in upper case, as sources name them: one pass over
// the disks for all the sources.
std::unordered_set<std::string> registered_disk_ids() {
    std::unordered_set<std::string> ids;
    RecordFile disks;
    record_file_open(disks, data_paths.disks.c_str(), OPEN_READ, DISK_RECORD_SIZE);
    DiskRecord record{};
    while (const uint8_t* raw = record_file_next(disks)) {
        if (!disk_record_deleted(raw)) {
            decode_disk_record(raw, record);
            ids.insert(to_upper_ascii(std::string(record.disk_id)));
        }
    }
    record_file_close(disks);
    return ids;
}

uint32_t sort_bar_cells(const DiskSort& sort) {
    uint32_t left = sort.runs * PROGRESS_BAR_CELLS / sort.initial_runs;
    return left < PROGRESS_BAR_CELLS ? PROGRESS_BAR_CELLS - left : 0;
}

} // namespace

int optimize_file(const char* dir, const char* name, uint64_t free_bytes, uint32_t record_size,
                  uint32_t* uncommitted) {
    MaintProgressWindow window("Optimizing file: ", name);
    int result = 0; // stays 0 when abandoned: reported, the work file gone, the file untouched
    run_disk_operation(
        [&] {
            FileCompaction compaction;
            CompactionStart start = CompactionStart::STARTED;
            {
                BusyIndicator busy;
                start = compaction_begin(compaction, dir, name, record_size, free_bytes);
            }
            if (start == CompactionStart::NO_MEMORY) {
                message_box("Not enough memory for this option !", "", "");
            }
            if (start != CompactionStart::STARTED) {
                result = start == CompactionStart::NOTHING_TO_DO ? 1 : 0;
                return;
            }
            BusyIndicator busy;
            uint64_t records = compaction.records;
            for (uint32_t cells = 1; cells <= PROGRESS_BAR_CELLS; ++cells) {
                compaction_copy(compaction,
                                static_cast<uint32_t>(records * cells / PROGRESS_BAR_CELLS));
                show_progress_bar(static_cast<uint32_t>(compaction.read *
                                                        uint64_t{PROGRESS_BAR_CELLS} / records));
            }
            compaction_finish(compaction);
            if (uncommitted) {
                *uncommitted = compaction.uncommitted;
            }
            result = 1;
        },
        Busy::HIDDEN);
    return result;
}

int sort_file(const char* dir, const char* name, uint32_t record_size, uint32_t key_offset,
              uint64_t free_bytes) {
    DiskSort sort;
    if (!sort_allocate(sort, record_size, key_offset)) {
        message_box("Not enough memory for this option !", "", "");
        return 0;
    }
    int result = 0; // stays 0 when abandoned: reported, the work files gone, the file untouched
    run_disk_operation([&] {
        SortStart start = sort_begin(sort, dir, name, free_bytes);
        if (start != SortStart::STARTED) {
            result = start == SortStart::NOTHING_TO_DO ? 1 : 0;
            return;
        }
        MaintProgressWindow window("Sorting file", name);
        while (!sort_next_pass(sort)) {
            show_progress_bar(sort_bar_cells(sort));
        }
        result = 1;
    });
    return result;
}

void drop_sources_of_unregistered_disks() {
    std::vector<DiskSource> sources = load_disk_sources();
    size_t before = sources.size();
    std::unordered_set<std::string> registered = registered_disk_ids();
    std::erase_if(sources,
                  [&](const DiskSource& source) { return !registered.contains(source.disk_id); });
    if (sources.size() != before) {
        save_disk_sources(sources);
    }
}

namespace {

// The files are replaced under every other program's feet: only with the catalogue alone.
bool told_catalogue_shared(const CatalogueAlone& alone) {
    if (alone.taken()) {
        return false;
    }
    if (alone.holder_pid() > 0) {
        std::string process = " (process " + std::to_string(alone.holder_pid()) + ")";
        message_box("The catalogue is open in another Tamsolin", process.c_str(), " !");
    } else {
        message_box("The catalogue is open in another Tamsolin !", "", "");
    }
    return true;
}

// What a change that was set aside left: file records never committed, and hashes without
// their files. Both go with this run; the user learns how many there were.
struct Leftovers {
    uint32_t uncommitted_files = 0;
    size_t orphaned_hashes = 0;
};

std::string counted(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The side files are rewritten, and the hashes pruned, through work files of the list, as the
// database files are.
const SideWorkFiles side_work_files{
    [] {
        std::string path;
        create_work_file(data_paths.program_dir.c_str(), path);
        return path;
    },
    work_file_gone,
};

void tell_leftovers(const Leftovers& left) {
    if (left.uncommitted_files == 0 && left.orphaned_hashes == 0) {
        return;
    }
    std::string counts = counted(left.uncommitted_files, "file record", "file records") + " and " +
                         counted(left.orphaned_hashes, "hash", "hashes");
    message_box("Removed what an unfinished change left: ", counts.c_str(), ".");
}

} // namespace

void optimize_database() {
    CatalogueAlone alone;
    if (told_catalogue_shared(alone)) {
        return;
    }
    Leftovers left;
    // What a run that was killed left behind goes first: it is no room the new run has.
    if (!run_disk_operation([] { delete_left_work_files(data_paths.program_dir.c_str()); })) {
        return;
    }
    uint64_t free_bytes = 0;
    if (!settle_and_measure_free_space(free_bytes)) {
        return;
    }
    // The file records are renumbered: until the side files follow them, their entries are
    // found by what their records hold.
    run_disk_operation([&] {
        mark_side_file_renumbering(NAMES_SIDE);
        mark_side_file_renumbering(MEMBERS_SIDE_FILE);
    });
    char failed[FAILED_LIST_SIZE] = "";
    for (const DatabaseFile& file : DATABASE_FILES) {
        // The copy of the file records counts those an unfinished change left.
        bool files = std::strcmp(file.name, "QM_FILES.DAT") == 0;
        if (!optimize_file(data_paths.program_dir.c_str(), file.name, free_bytes, file.record_size,
                           files ? &left.uncommitted_files : nullptr)) {
            if (failed[0]) {
                std::strcat(failed, ",");
            }
            std::strcat(failed, file.name);
        }
    }
    // Hashes and remembered sources of what is no longer in the catalogue go with it; a
    // failure keeps the old side files whole.
    bool pruned = run_disk_operation([&] {
        left.orphaned_hashes = prune_content_hashes(&side_work_files);
        rewrite_side_file(NAMES_SIDE, &side_work_files);
        rewrite_side_file(VOLUMES_SIDE, &side_work_files);
        rewrite_side_file(MEMBERS_SIDE_FILE, &side_work_files);
        drop_sources_of_unregistered_disks();
    });
    if (failed[0] == 0 && pruned) {
        tell_leftovers(left);
    }
    if (failed[0]) {
        message_box("Cannot optimize ", failed, " .");
    }
    if (sort_file(data_paths.program_dir.c_str(), "QM_DISKS.DAT", DISK_RECORD_SIZE, DISK_ID,
                  free_bytes)) {
        message_box("Sorting ", "and optimizing", " completed.");
    } else {
        message_box("Cannot sort ", "QM_DISKS.DAT", ".");
    }
    // The pair is No, Yes; Esc answers like Yes, so it sorts too.
    if (ask_pair("Sort list of files ? (possibly long time !)", "", "", ButtonPair::NO_YES) ==
        PairAnswer::FIRST) {
        return;
    }
    run_disk_operation([] {
        mark_side_file_renumbering(NAMES_SIDE);
        mark_side_file_renumbering(MEMBERS_SIDE_FILE);
    });
    int sorted = sort_file(data_paths.program_dir.c_str(), "QM_FILES.DAT", FILE_RECORD_SIZE,
                           FILE_DISK_ID, free_bytes);
    // A sort that failed left the old order, under which the entries are written again too.
    run_disk_operation([] {
        rewrite_side_file(NAMES_SIDE, &side_work_files);
        rewrite_side_file(MEMBERS_SIDE_FILE, &side_work_files);
    });
    if (sorted) {
        message_box("Sorting of ", "QM_FILES.DAT", " completed.");
    } else {
        message_box("Cannot sort ", "QM_FILES.DAT", ".");
    }
}
