#include "startup/environment_check.h"

#include "catalog/catalogue_lock.h"
#include "catalog/change_journal.h"
#include "catalog/content_hashes.h"
#include "catalog/data_paths.h"
#include "catalog/long_names.h"
#include "catalog/record_file.h"
#include "catalog/records.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/host/program_folder.h"
#include "platform/host/system.h"
#include "platform/terminal/video.h"
#include "startup/catalogue_wait.h"
#include "tui/window.h"

#include <string>

namespace {

constexpr uint32_t MIN_FREE_MEMORY = 40960;

// The folder of the database files; an installed copy makes the user's own on a first start.
// False, told, when the folder is not there.
bool choose_program_dir(std::FILE* report) {
    ProgramFolder folder = locate_program_folder(DISKS_FILE_NAME);
    std::string failure;
    if (folder.per_user &&
        !create_first_start_files(folder.path, {DISKS_FILE_NAME, FILES_FILE_NAME, PROGS_FILE_NAME},
                                  failure)) {
        std::fprintf(report, "Cannot create %s\n", failure.c_str());
    }
    set_program_paths(folder.path);
    // A portable copy's folder holds the program; only a named folder can be missing.
    if (!folder.per_user && !host_is_folder(folder.path.c_str())) {
        std::fprintf(report, "Cannot find the program folder %s (TAMSOLIN_HOME)\n",
                     folder.path.c_str());
        return false;
    }
    return true;
}

// A file of the program folder must be a plain file: a link would be written through, a
// pipe would block the first open, a device would read without end or swallow the records.
// A database file must also be there and may be written; the settings file need not be
// there. Tells what is wrong; true when the file may be used.
bool check_program_file(const std::string& path, bool needed, std::FILE* report) {
    // Written whole: a long folder must not be cut to the scratch text's size.
    switch (host_path_kind(path.c_str())) {
    case HostPathKind::LINK:
        std::fprintf(report,
                     "Cannot use %s: it is a link (set TAMSOLIN_HOME to the folder of the "
                     "catalogue instead)\n",
                     path.c_str());
        return false;
    case HostPathKind::OTHER:
        std::fprintf(report,
                     "Cannot use %s: it is not a plain file (set TAMSOLIN_HOME to the folder "
                     "of the catalogue)\n",
                     path.c_str());
        return false;
    case HostPathKind::NONE:
        if (!needed) {
            return true;
        }
        break;
    case HostPathKind::PLAIN_FILE:
        if (!needed || dos_access_write(path.c_str())) {
            return true;
        }
        break;
    }
    // Missing or read-only: the write-access test fails on both.
    std::fprintf(report, "Cannot find %s\n", path.c_str());
    return false;
}

// A record that a killed program wrote in part at the end of a file goes. Readers read
// whole records anyway, so a file that cannot be cut is left for its next write.
void cut_stray_tails() {
    try {
        record_file_cut_stray_tail(data_paths.disks.c_str(), DISK_RECORD_SIZE);
        record_file_cut_stray_tail(data_paths.files.c_str(), FILE_RECORD_SIZE);
        cut_stray_hash_tail();
        cut_stray_side_tail(NAMES_SIDE);
        cut_stray_side_tail(VOLUMES_SIDE);
    } catch (const DiskOperationAbandoned&) {
    }
}

// A kill or a failure in the middle of replacing a disk's entry is mended before anything
// reads the catalogue. A journal that can be neither completed nor taken back is moved
// aside, so that the catalogue stays usable; what it leaves behind goes with the next
// Optimize.
bool settle_catalogue(std::FILE* report) {
    try {
        settle_unfinished_change([](const char*) {});
        cut_stray_tails();
    } catch (const DiskOperationAbandoned&) {
        try {
            std::string aside = set_journal_aside();
            std::fprintf(report,
                         "The unfinished change in %s cannot be completed; it is kept as %s\n",
                         data_paths.journal.c_str(), aside.c_str());
        } catch (const DiskOperationAbandoned&) {
            std::fprintf(report, "Cannot complete the unfinished change in %s\n",
                         data_paths.journal.c_str());
            return false;
        }
    }
    return true;
}

// Every program holds the catalogue open for its whole run; a start waits for an Optimize
// of another program.
bool open_shared_catalogue(std::FILE* report) {
    try {
        if (video_terminal_active()) {
            set_catalogue_wait_hook(show_catalogue_wait_on_screen);
        } else {
            set_catalogue_wait_hook(tell_catalogue_wait_on_standard_error);
        }
        open_catalogue();
    } catch (const DiskOperationAbandoned&) {
        std::fprintf(report, "Cannot open %s%s\n", data_paths.program_dir.c_str(), LOCK_FILE_NAME);
        return false;
    } catch (const CatalogueBusy& busy) {
        std::fprintf(report,
                     "The catalogue is being optimized by another Tamsolin (process %d) !\n",
                     busy.holder_pid);
        return false;
    }
    return true;
}

} // namespace

int check_environment(std::FILE* report) {
    DosVersion version = dos_version();
    if (version.major < 3 || (version.major == 3 && version.minor < 30)) {
        std::fputs("MS/PC DOS version 3.30 or higher required\n", report);
        return 3;
    }
    if (free_memory() < MIN_FREE_MEMORY) {
        std::fputs("Not enough memory !\n\n", report);
        return 2;
    }
    SaveAreas areas{static_cast<uint8_t*>(mem_alloc(SAVE_AREA_SIZE)),
                    static_cast<uint8_t*>(mem_alloc(SAVE_AREA_SIZE))};
    set_save_areas(areas);
    if (!areas.dialog || !areas.work) {
        std::fputs("Not enough memory !\n\n", report);
        return 2;
    }
    bool usable = choose_program_dir(report);
    if (usable) {
        for (const std::string* path : {&data_paths.disks, &data_paths.files, &data_paths.progs}) {
            usable = check_program_file(*path, true, report) && usable;
        }
        usable = check_program_file(data_paths.config, false, report) && usable;
    }
    bool settled = usable && open_shared_catalogue(report) && settle_catalogue(report);
    std::fflush(report);
    return settled ? 0 : 1;
}
