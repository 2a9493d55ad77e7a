#include "platform/disk/folder/host_folder_names.h"

#include "platform/base/ascii_text.h"
#include "platform/disk/medium/dos_wildcard.h"
#include "platform/terminal/cp437_utf8.h"

#include <algorithm>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t ALIAS_BASE_WIDTH = 8;
constexpr size_t ALIAS_EXT_WIDTH = 3;
constexpr unsigned ASCII_END = 0x80;
// A folder changed this soon before it was listed may change again without its time
// stamps moving (they follow a coarse clock), so such a listing is not kept.
constexpr int64_t UNSETTLED_NANOSECONDS = 100'000'000;
// Stamps in whole seconds come from a file system that keeps no finer ones (FAT keeps two
// seconds), so a change may leave them as they are for that long.
constexpr int64_t COARSE_UNSETTLED_NANOSECONDS = 3'000'000'000;
// Listings kept at most; the cache starts afresh when it is full.
constexpr size_t MAX_CACHED_FOLDERS = 256;

// A host name kept as its DOS name: a valid short name in upper case, and plain ASCII, since
// the bytes of a UTF-8 letter would read as other letters of a DOS code page.
bool kept_as_dos_name(const std::string& dos) {
    return dos_is_valid_name(dos, true) && std::all_of(dos.begin(), dos.end(), [](char c) {
               return static_cast<unsigned char>(c) < ASCII_END;
           });
}

// The characters of a part that an alias keeps: no blanks or dots; a letter with marks
// becomes its plain letters; anything else a short name cannot hold becomes '_'.
std::string alias_part(const std::string& part, size_t width) {
    std::string kept;
    size_t at = 0;
    while (at < part.size() && kept.size() < width) {
        char32_t code_point = 0;
        // A broken sequence and a letter no short name holds both become '_', for different
        // reasons.
        // NOLINTNEXTLINE(bugprone-branch-clone)
        if (!next_utf8_character(part, at, code_point)) {
            kept += '_';
        } else if (code_point < ASCII_END) {
            char c = upper_ascii(static_cast<char>(code_point));
            if (c != ' ' && c != '.') {
                kept += dos_is_valid_name(std::string(1, c), false) ? c : '_';
            }
        } else if (std::string_view letters = plain_letters(code_point); !letters.empty()) {
            kept += to_upper_ascii(std::string(letters.substr(0, width - kept.size())));
        } else {
            kept += '_';
        }
    }
    return kept;
}

struct AliasStem {
    std::string base;
    std::string ext;
};

AliasStem alias_stem(const std::string& host_name) {
    size_t first = host_name.find_first_not_of('.');
    std::string name = host_name.substr(first == std::string::npos ? 0 : first);
    size_t dot = name.rfind('.');
    AliasStem stem{alias_part(name.substr(0, dot), ALIAS_BASE_WIDTH),
                   dot == std::string::npos ? ""
                                            : alias_part(name.substr(dot + 1), ALIAS_EXT_WIDTH)};
    if (stem.base.empty()) {
        stem.base.assign(1, '_');
    }
    return stem;
}

std::string alias_with_number(const AliasStem& stem, int number) {
    std::string tail(1, '~');
    tail += std::to_string(number);
    std::string candidate =
        stem.base.substr(0, ALIAS_BASE_WIDTH - std::min(tail.size(), ALIAS_BASE_WIDTH)) + tail;
    return stem.ext.empty() ? candidate : candidate + "." + stem.ext;
}

int64_t nanoseconds(const struct timespec& time) {
    return int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
}

struct CachedListing {
    int64_t modified;
    int64_t changed;
    std::shared_ptr<const HostFolderListing> listing;
};

std::map<std::pair<dev_t, ino_t>, CachedListing>& listing_cache() {
    static std::map<std::pair<dev_t, ino_t>, CachedListing> cache;
    return cache;
}

bool read_names(int dir_fd, std::vector<HostFolderName>& names) {
    int own = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0) {
        return false;
    }
    DIR* stream = ::fdopendir(own);
    if (!stream) {
        ::close(own);
        return false;
    }
    while (dirent* item = ::readdir(stream)) {
        std::string name = item->d_name;
        if (name != "." && name != "..") {
            names.push_back({name, ""});
        }
    }
    ::closedir(stream);
    return true;
}

} // namespace

void host_folder_alias(std::vector<HostFolderName>& names) {
    std::sort(names.begin(), names.end(), [](const HostFolderName& a, const HostFolderName& b) {
        return a.host_name < b.host_name;
    });
    // Names DOS can hold keep them; the aliases come after, so they never take such a name.
    std::set<std::string> taken;
    for (auto& entry : names) {
        entry.dos_name.clear();
        std::string dos = to_upper_ascii(entry.host_name);
        if (kept_as_dos_name(dos) && taken.insert(dos).second) {
            entry.dos_name = dos;
        }
    }
    // Each stem remembers the next number to try: every lower one is taken already, so
    // the result is the lowest free number without trying them all again.
    std::map<std::pair<std::string, std::string>, int> next_number;
    for (auto& entry : names) {
        if (!entry.dos_name.empty()) {
            continue;
        }
        AliasStem stem = alias_stem(entry.host_name);
        int& number = next_number.try_emplace({stem.base, stem.ext}, 1).first->second;
        while (!taken.insert(alias_with_number(stem, number)).second) {
            ++number;
        }
        entry.dos_name = alias_with_number(stem, number++);
    }
}

std::shared_ptr<const HostFolderListing> host_folder_listing(int dir_fd) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct stat info {};
    if (::fstat(dir_fd, &info) != 0) {
        return nullptr;
    }
    auto& cache = listing_cache();
    auto key = std::make_pair(info.st_dev, info.st_ino);
    int64_t modified = nanoseconds(info.st_mtim);
    int64_t changed = nanoseconds(info.st_ctim);
    auto cached = cache.find(key);
    if (cached != cache.end() && cached->second.modified == modified &&
        cached->second.changed == changed) {
        return cached->second.listing;
    }
    auto listing = std::make_shared<HostFolderListing>();
    if (!read_names(dir_fd, listing->names)) {
        return nullptr;
    }
    host_folder_alias(listing->names);
    for (size_t i = 0; i < listing->names.size(); ++i) {
        listing->by_dos_name.emplace(listing->names[i].dos_name, i);
    }
    bool coarse = info.st_mtim.tv_nsec == 0 && info.st_ctim.tv_nsec == 0;
    int64_t settled_before =
        nanoseconds(now) - (coarse ? COARSE_UNSETTLED_NANOSECONDS : UNSETTLED_NANOSECONDS);
    // A folder without stamps (the FAT root) looks the same on every diskette of a drive.
    bool stamped = modified != 0 || changed != 0;
    if (cached != cache.end()) {
        cache.erase(cached);
    }
    if (stamped && modified < settled_before && changed < settled_before) {
        if (cache.size() >= MAX_CACHED_FOLDERS) {
            cache.clear();
        }
        cache.emplace(key, CachedListing{modified, changed, listing});
    }
    return listing;
}

const HostFolderName* host_folder_find(const HostFolderListing& listing,
                                       const std::string& dos_name) {
    auto found = listing.by_dos_name.find(to_upper_ascii(dos_name));
    return found == listing.by_dos_name.end() ? nullptr : &listing.names[found->second];
}

void reset_folder_listings() {
    listing_cache().clear();
}
