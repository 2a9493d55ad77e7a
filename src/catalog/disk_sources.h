// Where each registered disk came from: the host path of its image, device or folder and
// what identified its content then (for an image also a hash of all its bytes), kept one
// line per disk ID in QM_SOURCES.TXT in the program folder. A damaged line is ignored, the
// others still count.
#pragma once

#include "platform/disk/image/source_identity.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct DiskSource {
    std::string disk_id;     // upper case, 1 to 4 letters or digits
    SourceIdentity identity; // kind, size, mtime_ns, fingerprint
    std::string path;        // absolute host path
    // The hash of the whole image as registered (of the image inside a compressed or
    // archived one); none for a folder, a device, or a line written before such hashes.
    std::optional<uint64_t> content = std::nullopt;
    // The partition of a hard-disk image that was read (1 to 4), or 0 for the first FAT12/
    // FAT16 one (and for every other source).
    int partition = 0;
    bool operator==(const DiskSource&) const = default;
};

// One line of the file, without its newline:
//   ID TAB kind TAB size TAB mtime_ns TAB fingerprint [TAB content] TAB path
// with backslash, TAB and newline in the path written as \\, \t and \n, so that the TABs
// tell whether the content hash is there. The kind of an image read through a partition
// asked for by its number carries it: image:2.
std::string format_disk_source_line(const DiskSource& source);
// nullopt for a line that does not parse.
std::optional<DiskSource> parse_disk_source_line(std::string_view line);

// The lines of the file in the program folder, one per disk ID (a later line for the same
// ID wins); none when the file is missing. A last line without its newline is one a write
// cut short, and does not count. A read failure is a disk error.
std::vector<DiskSource> load_disk_sources();
// The path of each ID's remembered source, for a list of every disk: the file read once
// and parsed in parts on several threads, each path left where it lies in the text
// (unescaped there). The same lines count as for load_disk_sources.
struct SourcePath {
    uint32_t code = 0; // the line's ID as a number; 0 for a line a later one replaced
    std::string_view path;
};
struct SourcePaths {
    std::unique_ptr<char[]> text;
    size_t length = 0;
    std::vector<SourcePath> lines; // in the file's order
    size_t longest_path = 0;
    // By ID: line + 1 in open addressing, 2^slot_bits slots (0 free), made when first needed.
    std::unique_ptr<std::once_flag> table_made = std::make_unique<std::once_flag>();
    std::vector<uint32_t> slots;
    int slot_bits = 1;
};
SourcePaths load_source_paths();
// The path of the ID's source (the ID exactly as written); empty when it has none. `hint`,
// the caller's own from 0, makes a run of look-ups in the order of the lines fast. Safe from
// several threads at once, each with its own hint.
std::string_view source_path_of(SourcePaths& paths, std::string_view disk_id, size_t& hint);
// The remembered sources that may be the source at `path` with this identity, in the order
// load_disk_sources gives them: those at the path and those of its size and leading bytes
// (all of them when the catalogue index is not in use).
std::vector<DiskSource> remembered_candidates(const std::string& path,
                                              const SourceIdentity& identity);
// Writes the whole file to a work file and renames it over the old one, so the file is
// always the old list or the new one.
void save_disk_sources(const std::vector<DiskSource>& sources);
// Replaces the ID's line, or adds one (with the catalogue index in use, a new ID's line is
// added at the end without writing the file anew).
void remember_disk_source(const DiskSource& source);
// The same for many disks in one write of the file, as a batch of registrations saves them.
void remember_disk_sources(const std::vector<DiskSource>& sources);
// Drops the ID's line; the file is left as it is when there is none.
void forget_disk_source(std::string_view disk_id);
std::optional<DiskSource> find_disk_source(std::string_view disk_id);

// The source as it is at its path now, with the hash of its whole content for an image;
// nullopt when nothing that can be read is there.
std::optional<DiskSource> source_as_it_is(std::string_view disk_id, const std::string& path);

enum class SourceState {
    UNCHANGED, // the same bytes as when remembered
    CHANGED,   // something else is there now
    MISSING,   // nothing that can be read is there
};
// Whether the remembered source still holds what it held. The size, times and leading
// bytes are a shortcut; an image that differs in its times only is hashed whole and
// compared with the content remembered, so a copy from a backup still counts.
SourceState remembered_source_state(const DiskSource& source);
