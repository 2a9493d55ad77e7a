#include "catalog/data_paths.h"

#include "platform/host/program_folder.h"

DataPaths data_paths{};

void set_program_paths(const std::string& dir) {
    data_paths.program_dir = dir;
    data_paths.disks = dir + DISKS_FILE_NAME;
    data_paths.files = dir + FILES_FILE_NAME;
    data_paths.progs = dir + PROGS_FILE_NAME;
    data_paths.config = dir + CONFIG_FILE_NAME;
    data_paths.sources = dir + SOURCES_FILE_NAME;
    set_drive_map_folder(dir);
}
