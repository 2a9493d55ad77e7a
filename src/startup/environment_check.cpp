#include "startup/environment_check.h"

#include "catalog/change_journal.h"
#include "catalog/data_paths.h"
#include "platform/disk/disk_error.h"
#include "platform/disk/dos_files.h"
#include "platform/host/program_folder.h"
#include "platform/host/system.h"
#include "tui/window.h"

#include <string>

namespace {

constexpr uint32_t MIN_FREE_MEMORY = 40960;

// The folder of the database files; an installed copy makes the user's own on a first start.
std::string choose_program_dir(std::FILE* report) {
    ProgramFolder folder = locate_program_folder(DISKS_FILE_NAME);
    std::string failure;
    if (folder.per_user &&
        !create_first_start_files(folder.path, {DISKS_FILE_NAME, FILES_FILE_NAME, PROGS_FILE_NAME},
                                  failure)) {
        std::fprintf(report, "Cannot create %s\n", failure.c_str());
    }
    return folder.path;
}

// A database file must be a plain file that may be written: a pipe would block the first
// open, a device would read without end or swallow the records.
bool is_usable_database_file(const char* path) {
    return host_is_regular_file(path) && dos_access_write(path);
}

// The settings file need not be there; when it is, it must be a plain file.
bool is_usable_settings_file(const char* path) {
    return !host_entry_exists(path) || host_is_regular_file(path);
}

// A kill or a failure in the middle of replacing a disk's entry is mended before anything
// reads the catalogue.
bool settle_catalogue(std::FILE* report) {
    try {
        settle_unfinished_change([](const char*) {});
    } catch (const DiskOperationAbandoned&) {
        std::fprintf(report, "Cannot complete the unfinished change in %s\n",
                     data_paths.journal.c_str());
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
    save_areas.dialog = static_cast<uint8_t*>(mem_alloc(SAVE_AREA_SIZE));
    save_areas.work = static_cast<uint8_t*>(mem_alloc(SAVE_AREA_SIZE));
    if (!save_areas.dialog || !save_areas.work) {
        std::fputs("Not enough memory !\n\n", report);
        return 2;
    }
    set_program_paths(choose_program_dir(report));
    bool missing = false;
    for (const std::string* path : {&data_paths.disks, &data_paths.files, &data_paths.progs}) {
        // Written whole: a long folder must not be cut to the scratch text's size.
        if (!is_usable_database_file(path->c_str())) {
            std::fprintf(report, "Cannot find %s\n", path->c_str());
            missing = true;
        }
    }
    if (!is_usable_settings_file(data_paths.config.c_str())) {
        std::fprintf(report, "Cannot find %s\n", data_paths.config.c_str());
        missing = true;
    }
    bool settled = !missing && settle_catalogue(report);
    std::fflush(report);
    return settled ? 0 : 1;
}
