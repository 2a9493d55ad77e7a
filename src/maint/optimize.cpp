#include "maint/optimize.h"

#include "catalog/records.h"
#include "frame/disk_error.h"
#include "frame/program.h"
#include "maint/compaction.h"
#include "maint/disk_sort.h"
#include "maint/maint_window.h"
#include "platform/dos_files.h"
#include "tui/dialogs.h"

#include <cstring>

namespace {

// The program menu's records: a description and a command after the deleted flag.
constexpr uint32_t PROGRAM_RECORD_SIZE = 116;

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
bool measure_free_space(uint64_t& free_bytes) {
    set_status(1);
    try {
        DiskRecoveryPoint recovery;
        if (dos_get_free_bytes(program_dir, free_bytes) != DOS_OK) {
            report_disk_error();
        }
    } catch (const DiskOperationAbandoned&) {
        return false;
    }
    set_status(0);
    return true;
}

uint32_t sort_bar_cells(const DiskSort& sort) {
    uint32_t left = sort.runs * PROGRESS_BAR_CELLS / sort.initial_runs;
    return left < PROGRESS_BAR_CELLS ? PROGRESS_BAR_CELLS - left : 0;
}

} // namespace

int optimize_file(const char* dir, const char* name, uint64_t free_bytes, uint32_t record_size) {
    MaintProgressWindow window("Optimizing file: ", name);
    try {
        DiskRecoveryPoint recovery;
        FileCompaction compaction;
        set_status(1);
        CompactionStart start = compaction_begin(compaction, dir, name, record_size, free_bytes);
        set_status(0);
        if (start == COMPACTION_NO_MEMORY) {
            message_box("Not enough memory for this option !", "", "");
        }
        if (start != COMPACTION_STARTED) {
            return start == COMPACTION_NOTHING_TO_DO ? 1 : 0;
        }
        set_status(1);
        uint64_t records = compaction.records;
        for (uint32_t cells = 1; cells <= PROGRESS_BAR_CELLS; ++cells) {
            compaction_copy(compaction,
                            static_cast<uint32_t>(records * cells / PROGRESS_BAR_CELLS));
            show_progress_bar(
                static_cast<uint32_t>(compaction.read * uint64_t{PROGRESS_BAR_CELLS} / records));
        }
        compaction_finish(compaction);
        set_status(0);
        return 1;
    } catch (const DiskOperationAbandoned&) {
        return 0; // reported; the work file is gone and the file untouched
    }
}

int sort_file(const char* dir, const char* name, uint32_t record_size, uint32_t key_offset,
              uint64_t free_bytes) {
    DiskSort sort;
    if (!sort_allocate(sort, record_size, key_offset)) {
        message_box("Not enough memory for this option !", "", "");
        return 0;
    }
    try {
        DiskRecoveryPoint recovery;
        SortStart start = sort_begin(sort, dir, name, free_bytes);
        if (start != SORT_STARTED) {
            set_status(0);
            return start == SORT_NOTHING_TO_DO ? 1 : 0;
        }
        MaintProgressWindow window("Sorting file", name);
        set_status(1);
        while (!sort_next_pass(sort)) {
            show_progress_bar(sort_bar_cells(sort));
        }
        set_status(0);
        return 1;
    } catch (const DiskOperationAbandoned&) {
        return 0; // reported; the work files go with the sort, the file untouched
    }
}

void optimize_database() {
    uint64_t free_bytes = 0;
    if (!measure_free_space(free_bytes)) {
        return;
    }
    char failed[FAILED_LIST_SIZE] = "";
    for (const DatabaseFile& file : DATABASE_FILES) {
        if (!optimize_file(program_dir, file.name, free_bytes, file.record_size)) {
            if (failed[0]) {
                std::strcat(failed, ",");
            }
            std::strcat(failed, file.name);
        }
    }
    if (failed[0]) {
        message_box("Cannot optimize ", failed, " .");
    }
    if (sort_file(program_dir, "QM_DISKS.DAT", DISK_RECORD_SIZE, DISK_ID, free_bytes)) {
        message_box("Sorting ", "and optimizing", " completed.");
    } else {
        message_box("Cannot sort ", "QM_DISKS.DAT", ".");
    }
    // The pair is No, Yes; Esc answers like Yes, so it sorts too.
    if (ask_pair("Sort list of files ? (possibly long time !)", "", "", PAIR_NO_YES) == 1) {
        return;
    }
    if (sort_file(program_dir, "QM_FILES.DAT", FILE_RECORD_SIZE, FILE_DISK_ID, free_bytes)) {
        message_box("Sorting of ", "QM_FILES.DAT", " completed.");
    } else {
        message_box("Cannot sort ", "QM_FILES.DAT", ".");
    }
}
