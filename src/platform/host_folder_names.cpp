/*
 * Gives each entry of a host folder a DOS name and walks DOS paths down to host paths by those
 * names. host_folder_resolve calls host_folder_names anew for each folder on the way and compares
 * the upper-cased path part with the names it made. Nothing is cached, so an alias depends on what
 * the folder holds at that moment.
 */
#include "platform/host_folder_names.h"

#include "platform/ascii_text.h"
#include "platform/dos_files.h"
#include "platform/dos_wildcard.h"
#include "platform/drive_path.h"

#include <algorithm>
#include <dirent.h>
#include <set>
#include <sys/stat.h>

namespace {

// The characters of a part that an alias keeps: no blanks or dots; others that a short
// name cannot hold become '_'.
std::string alias_part(const std::string& part, size_t width) {
    std::string kept;
    for (char c : to_upper_ascii(part)) {
        if (c == ' ' || c == '.') {
            continue;
        }
        std::string one(1, c);
        kept += dos_is_valid_name(one, false) ? c : '_';
        if (kept.size() == width) {
            break;
        }
    }
    return kept;
}

// LONGNA~1.TXT: six characters of the name, a number, three of the last extension.
std::string make_alias(const std::string& host_name, const std::set<std::string>& taken) {
    // Leading dots are dropped so that they don't count as the start of an extension: ".bashrc"
    // becomes BASHRC~1. A name of dots alone is kept whole here, loses them in alias_part and ends
    // as _~1.
    std::string name = host_name.substr(host_name.find_first_not_of('.') == std::string::npos
                                            ? 0
                                            : host_name.find_first_not_of('.'));
    size_t dot = name.rfind('.');
    std::string base = alias_part(name.substr(0, dot), 8);
    std::string ext = dot == std::string::npos ? "" : alias_part(name.substr(dot + 1), 3);
    if (base.empty()) {
        base = "_";
    }
    for (int number = 1;; ++number) {
        std::string tail = "~" + std::to_string(number);
        // The base gives way to the number, so the two never exceed eight characters: LONGNAME
        // yields LONGNA~1, and later LONGN~10.
        std::string candidate = base.substr(0, 8 - tail.size()) + tail;
        if (!ext.empty()) {
            candidate += "." + ext;
        }
        if (!taken.count(candidate)) {
            return candidate;
        }
    }
}

bool is_folder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

bool host_folder_names(const std::string& dir, std::vector<HostFolderName>& names) {
    DIR* stream = ::opendir(dir.c_str());
    if (!stream) {
        return false;
    }
    // Cleared only once the folder is open, so a failed call leaves the caller's list as it was.
    names.clear();
    while (dirent* item = ::readdir(stream)) {
        std::string name = item->d_name;
        if (name != "." && name != "..") {
            names.push_back({name, ""});
        }
    }
    ::closedir(stream);
    // readdir promises no order. The sort also settles which of two names differing only in case
    // keeps the plain form: README sorts before readme, so readme becomes README~1.
    std::sort(names.begin(), names.end(), [](const HostFolderName& a, const HostFolderName& b) {
        return a.host_name < b.host_name;
    });
    // Names DOS can hold keep them; the aliases come after, so they never take such a name.
    std::set<std::string> taken;
    for (auto& entry : names) {
        std::string dos = to_upper_ascii(entry.host_name);
        if (dos_is_valid_name(dos, true) && !taken.count(dos)) {
            entry.dos_name = dos;
            taken.insert(dos);
        }
    }
    for (auto& entry : names) {
        if (entry.dos_name.empty()) {
            entry.dos_name = make_alias(entry.host_name, taken);
            taken.insert(entry.dos_name);
        }
    }
    return true;
}

int host_folder_resolve(const std::string& root, const char* path, HostFolderPath& resolved) {
    std::vector<std::string> parts = drive_path_parts(path);
    if (parts.empty()) {
        return DOS_ERR_FILE_NOT_FOUND;
    }
    // `root` must not be empty, because back() needs a last character.
    std::string dir = root.back() == '/' ? root : root + "/";
    std::vector<HostFolderName> names;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!host_folder_names(dir, names)) {
            return DOS_ERR_PATH_NOT_FOUND;
        }
        std::string wanted = to_upper_ascii(parts[i]);
        auto match = std::find_if(names.begin(), names.end(), [&](const HostFolderName& entry) {
            return entry.dos_name == wanted;
        });
        // The last name may be missing: the result is still DOS_OK, with `exists` false and the
        // upper-case name in the path, so callers that need the entry must test `exists`.
        if (i + 1 == parts.size()) {
            resolved.parent = dir;
            resolved.dos_name = wanted;
            resolved.exists = match != names.end();
            resolved.host_path = dir + (resolved.exists ? match->host_name : wanted);
            return DOS_OK;
        }
        // The test follows symbolic links, so a link to a folder can be walked through like a
        // folder.
        if (match == names.end() || !is_folder(dir + match->host_name)) {
            return DOS_ERR_PATH_NOT_FOUND;
        }
        dir += match->host_name + "/";
    }
    return DOS_ERR_PATH_NOT_FOUND;
}
