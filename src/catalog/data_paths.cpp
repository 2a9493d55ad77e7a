/*
 * Holds the one set of data file paths, written through the two setters and read elsewhere through
 * a const reference.
 */
#include "catalog/data_paths.h"

#include "platform/host/program_folder.h"

namespace {

DataPaths paths_in_use{};

} // namespace

const DataPaths& data_paths = paths_in_use;

void set_program_paths(const std::string& dir) {
    paths_in_use.program_dir = dir;
    // Plain joining: without the trailing '/' in dir the names would run into the folder's.
    paths_in_use.disks = dir + DISKS_FILE_NAME;
    paths_in_use.files = dir + FILES_FILE_NAME;
    paths_in_use.progs = dir + PROGS_FILE_NAME;
    paths_in_use.config = dir + CONFIG_FILE_NAME;
    paths_in_use.journal = dir + JOURNAL_FILE_NAME;
    paths_in_use.sources = dir + SOURCES_FILE_NAME;
    set_drive_map_folder(dir);
}

void place_data_file(std::string DataPaths::*file, const std::string& path) {
    paths_in_use.*file = path;
}
