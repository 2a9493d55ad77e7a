// Host folder names, one per line of the input, given their DOS names: every one must be
// a valid DOS name of plain ASCII (no byte of a UTF-8 letter) and no two may be the same.
#include "platform/disk/folder/host_folder_names.h"
#include "platform/disk/medium/dos_wildcard.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<HostFolderName> names;
    std::set<std::string> host_names;
    std::string name;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            // A host folder holds each name once, never empty, ".", ".." or with a '/'.
            if (!name.empty() && name != "." && name != ".." && host_names.insert(name).second) {
                names.push_back({name, ""});
            }
            name.clear();
        } else if (data[i] != '/' && data[i] != 0) {
            name += static_cast<char>(data[i]);
        }
    }
    host_folder_alias(names);
    std::set<std::string> dos_names;
    for (const HostFolderName& entry : names) {
        bool ascii = std::all_of(entry.dos_name.begin(), entry.dos_name.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!ascii || !dos_is_valid_name(entry.dos_name, true) ||
            !dos_names.insert(entry.dos_name).second) {
            std::abort();
        }
    }
    return 0;
}
