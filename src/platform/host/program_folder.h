// Where the program keeps its database files: a folder named by the user, the folder of a
// portable copy, or the user's own data folder for an installed copy.
#pragma once

#include <initializer_list>
#include <string>

struct ProgramFolder {
    std::string path; // always ends with '/'
    bool per_user;    // the user's data folder, which a first start may create
};

// $TAMSOLIN_HOME when set; else the executable's folder when it holds `marker_name` (a
// portable copy); else $XDG_DATA_HOME/tamsolin/, by default ~/.local/share/tamsolin/.
ProgramFolder locate_program_folder(const char* marker_name);

// The drive map's folder inside the program folder: drives/A to drives/O.
constexpr const char* DRIVE_MAP_FOLDER_NAME = "drives/";

// A first start in `folder`: when none of the named files exists, makes the folder (and
// those above it), its empty drive map folder, and the files, empty. Files already there are
// never touched. False, with the reason in `failure`, when something could not be made.
bool create_first_start_files(const std::string& folder, std::initializer_list<const char*> names,
                              std::string& failure);

// The folder chosen at start-up; the drives map (drives/A to drives/O) is looked up in it.
void set_drive_map_folder(const std::string& folder);
const std::string& drive_map_folder();
