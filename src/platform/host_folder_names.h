// DOS names for the entries of a host folder. A name that DOS could hold is reported in
// upper case; any other gets an alias such as LONGNA~1.TXT. Entries are taken in the
// order of their host names, so the aliases stay the same from one look to the next.
#pragma once

#include <string>
#include <vector>

struct HostFolderName {
    std::string host_name;
    std::string dos_name;
};

// The entries of `dir` (a host path ending with '/'), "." and ".." left out; false when
// it cannot be read as a folder.
bool host_folder_names(const std::string& dir, std::vector<HostFolderName>& names);

// A DOS path resolved in a host folder. `host_path` is the real path of the last name when
// it exists, otherwise the path a new file of that DOS name would get.
struct HostFolderPath {
    std::string parent; // host path of the folder holding the last name, ending with '/'
    std::string dos_name;
    std::string host_path;
    bool exists;
};
// DOS_ERR_PATH_NOT_FOUND when a folder on the way is missing, DOS_ERR_FILE_NOT_FOUND for
// the root itself.
int host_folder_resolve(const std::string& root, const char* path, HostFolderPath& resolved);
