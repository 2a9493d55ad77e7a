// DOS names for the entries of a host folder. A name that DOS could hold is reported in
// upper case; any other gets an alias such as LONGNA~1.TXT. Entries are taken in the
// order of their host names, so the aliases stay the same from one look to the next.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct HostFolderName {
    std::string host_name;
    std::string dos_name;
};

// Sorts the entries by host name and gives each its DOS name, in one pass.
void host_folder_alias(std::vector<HostFolderName>& names);

// The entries of one folder ("." and ".." left out) and the lookup by DOS name.
struct HostFolderListing {
    std::vector<HostFolderName> names;
    std::unordered_map<std::string, size_t> by_dos_name;
};

// The listing of the open folder `dir_fd`; nullptr when it cannot be read. A folder that
// has not changed since it was last listed is not read again.
std::shared_ptr<const HostFolderListing> host_folder_listing(int dir_fd);
// Forgets every listing kept; the next look at each folder reads it again.
void reset_folder_listings();

// The entry of a listing whose DOS name is `dos_name` (any case), or nullptr.
const HostFolderName* host_folder_find(const HostFolderListing& listing,
                                       const std::string& dos_name);
