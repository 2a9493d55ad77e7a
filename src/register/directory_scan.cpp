#include "register/directory_scan.h"

#include "catalog/archive_index.h"
#include "catalog/data_paths.h"
#include "catalog/long_names.h"
#include "catalog/store.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/host/system.h"
#include "platform/terminal/video.h"
#include "register/archive_scan.h"
#include "register/disk_store.h"
#include "register/scan_extras.h"
#include "settings/drives.h"
#include "tui/disk_operation.h"
#include "tui/progress_window.h"
#include "tui/screen.h"
#include "tui/window.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

namespace {

constexpr int LEVEL_BUFFER_SIZE = 80;
// Hidden, system, directory and archive: every file and folder, never the volume label.
constexpr uint8_t SCAN_SEARCH_MASK = 0x36;
// More folders than a FAT16 volume can hold: a damaged diskette whose folders share their
// clusters could otherwise make the walk all but endless.
constexpr int SCAN_FOLDER_LIMIT = 65536;
constexpr uint64_t DIRECTORY_ENTRY_BYTES = 32;
constexpr uint64_t NO_ENTRY_LIMIT = std::numeric_limits<uint64_t>::max();

// One scan's walk: what it has met so far besides its records, and where it tells it.
struct ScanWalk {
    const ScanMedium& medium;
    const char* disk_id;
    const ScanOptions& options;
    const ScanProgress& progress;
    ScanFindings& findings;
    RecordFile& files;
    int folders_entered = 0;
    // Files and folders met, "." and ".." aside. A walk meeting more than the volume has
    // room for is going round folders that share their clusters.
    uint64_t entries_met = 0;
    uint64_t entry_limit = NO_ENTRY_LIMIT;
    bool incomplete = false; // a folder could not be read, or a limit was reached
    // The path of the folder walked in long names (each folder's DOS name where it has
    // none), and how many of its folders had one.
    std::string long_folder = "\\";
    int long_named_folders = 0;
};

// Find First's answer for a folder that holds nothing, as opposed to one that failed.
bool is_empty_folder(int result) {
    return result == DOS_ERR_NO_MORE_FILES || result == DOS_ERR_FILE_NOT_FOUND;
}

// The two path buffers of one directory level, freed however the level ends.
struct LevelBuffers {
    char* pattern = static_cast<char*>(mem_alloc(LEVEL_BUFFER_SIZE));
    char* subdir = static_cast<char*>(mem_alloc(LEVEL_BUFFER_SIZE));
    LevelBuffers() = default;
    ~LevelBuffers() {
        mem_free(pattern);
        mem_free(subdir);
    }
    LevelBuffers(const LevelBuffers&) = delete;
    LevelBuffers& operator=(const LevelBuffers&) = delete;
};

bool is_dot_entry(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// The directory entries the volume of the medium has room for: every data cluster a
// directory, and the root directory besides. No limit when the drive cannot say.
uint64_t entry_capacity_of(const ScanMedium& medium) {
    select_logical_drive();
    DiskFreeSpace space{};
    if (dos_get_free_space(medium.drive, space) != DOS_OK) {
        return NO_ENTRY_LIMIT;
    }
    uint64_t data_bytes =
        uint64_t{space.total_clusters} * space.sectors_per_cluster * space.bytes_per_sector;
    return data_bytes / DIRECTORY_ENTRY_BYTES + read_root_entry_count(medium.drive);
}

// VRQ without an extension is a marker in whatever folder it lies.
bool is_marker_name(const char* name) {
    return std::strncmp(name, "VRQ", 3) == 0 && !std::strchr(name, '.');
}

// The long name the entry just found carries, when it differs from its DOS name.
std::string long_name_of(const DosFindData& entry) {
    std::string long_name;
    if (dos_found_long_name(entry, long_name) != DOS_OK || long_name == entry.name) {
        long_name.clear();
    }
    return long_name;
}

// The folder entered below the one walked, for the long path, and out of it again.
struct LongFolderStep {
    ScanWalk& walk;
    size_t length = walk.long_folder.size();
    bool named = false;
    LongFolderStep(ScanWalk& walking, const DosFindData& entry) : walk(walking) {
        std::string long_name = long_name_of(entry);
        named = !long_name.empty();
        walk.long_folder += named ? long_name : std::string(entry.name);
        walk.long_folder += '\\';
        walk.long_named_folders += named ? 1 : 0;
    }
    ~LongFolderStep() {
        walk.long_folder.resize(length);
        walk.long_named_folders -= named ? 1 : 0;
    }
    LongFolderStep(const LongFolderStep&) = delete;
    LongFolderStep& operator=(const LongFolderStep&) = delete;
};

void store_file(ScanWalk& walk, const char* dir, const DosFindData& entry) {
    if (walk.progress.file) {
        walk.progress.file(entry.name);
    }
    uint8_t raw[FILE_RECORD_SIZE];
    find_free_slot(walk.files, raw);
    FileRecord record{};
    record.deleted = RECORD_UNCOMMITTED;
    copy_text_field(record.name, entry.name, FILE_NAME_SIZE);
    record.size = entry.size;
    record.date = entry.date;
    copy_text_field(record.disk_id, walk.disk_id, DISK_ID_SIZE);
    // The directory without its drive letter and colon, closed by a backslash.
    std::snprintf(record.dir_path, DIR_PATH_SIZE, "%s\\", dir + 2);
    // A comment the user gave wins over the one a description file offers.
    const ScanOptions& options = walk.options;
    std::string comment =
        saved_comment_for(record.name, record.dir_path, options.saved, options.saved_count);
    if (comment.empty() && options.descriptions) {
        comment = described_comment(dir, record, walk.findings);
    }
    copy_text_field(record.comment, comment.c_str(), FILE_COMMENT_SIZE);
    encode_file_record(record, raw);
    auto number = static_cast<uint32_t>(walk.files.position / FILE_RECORD_SIZE);
    record_file_write(walk.files, raw);
    FileDetails details{entry.time, entry.attributes, long_name_of(entry),
                        walk.long_named_folders > 0 ? walk.long_folder : std::string()};
    walk.findings.details.push_back(file_details_entry(raw, number, details));
    if (walk.progress.stored) {
        walk.progress.stored(number, record);
    }
    if (options.content_hashes) {
        note_file_to_hash(dir, record, entry, walk.findings);
    }
    if (walk.findings.index_archives) {
        note_archive(walk.findings.archives, dir, raw, number);
    }
}

// Stores the files of directory `dir` ("A:" for the root, "A:\GAMES" below) and of its
// subdirectories. A level whose buffers cannot be had is left out silently.
void scan_directory(ScanWalk& walk, const char* dir) {
    LevelBuffers buffers;
    if (!buffers.pattern || !buffers.subdir) {
        return;
    }
    std::snprintf(buffers.pattern, LEVEL_BUFFER_SIZE, "%s\\*.*", dir);
    DosFindData entry{};
    select_logical_drive();
    int result = dos_find_first(buffers.pattern, SCAN_SEARCH_MASK, entry);
    if (result != DOS_OK && !is_empty_folder(result)) {
        walk.incomplete = true;
    }
    while (result == DOS_OK) {
        if (!is_dot_entry(entry.name) && ++walk.entries_met > walk.entry_limit) {
            walk.incomplete = true;
            return;
        }
        if (entry.attributes & ATTR_DIRECTORY) {
            bool fits = std::strlen(dir) + 1 + std::strlen(entry.name) <= SCAN_PATH_MAX;
            if (!is_dot_entry(entry.name) && fits && ++walk.folders_entered > SCAN_FOLDER_LIMIT) {
                walk.incomplete = true;
            } else if (!is_dot_entry(entry.name) && fits) {
                std::snprintf(buffers.subdir, LEVEL_BUFFER_SIZE, "%s\\%s", dir, entry.name);
                LongFolderStep step(walk, entry);
                scan_directory(walk, buffers.subdir);
            }
        } else if (!is_marker_name(entry.name)) {
            store_file(walk, dir, entry);
        }
        select_logical_drive();
        result = dos_find_next(entry);
    }
}

// Stores the records of the whole medium; a walk that could not read all of it says so in
// the findings' outcome.
void walk_medium(const ScanMedium& medium, const char* disk_id, const ScanOptions& options,
                 const ScanProgress& progress, ScanFindings& findings) {
    uint64_t entry_limit = entry_capacity_of(medium);
    RecordFile files;
    record_file_open(files, data_paths.files.c_str(), OPEN_READ_WRITE, FILE_RECORD_SIZE);
    if (progress.begins) {
        progress.begins(disk_id);
    }
    // Told however the walk ends, an abandon included.
    struct EndOfWalk {
        const ScanProgress& progress;
        ~EndOfWalk() {
            if (progress.ends) {
                progress.ends();
            }
        }
    } end_of_walk{progress};
    // A volume that cannot be read is stored as one without label and serial, so that no
    // earlier one of the disk counts.
    select_logical_drive();
    if (dos_get_volume_identity(medium.drive, findings.volume) != DOS_OK) {
        findings.volume = VolumeIdentity{};
    }
    ScanWalk walk{medium, disk_id, options, progress, findings, files};
    walk.entry_limit = entry_limit;
    // A new ID has no index to keep: the side file is read only for a registered disk.
    findings.index_archives =
        options.archive_members || (is_disk_registered(disk_id) && disk_has_archive_index(disk_id));
    scan_directory(walk, medium_root(medium).c_str());
    record_file_close(files);
    findings.outcome = walk.incomplete ? ScanOutcome::INTERRUPTED : ScanOutcome::COMPLETE;
}

} // namespace

const char* saved_comment_for(const char* name, const char* dir_path, const SavedComment* saved,
                              int saved_count) {
    for (int i = 0; i < saved_count; ++i) {
        if (std::strcmp(saved[i].dir_path, dir_path) == 0 &&
            std::strcmp(saved[i].name, name) == 0) {
            return saved[i].comment;
        }
    }
    return "";
}

ScanFindings scan_medium(const ScanMedium& medium, const char* disk_id, const ScanOptions& options,
                         const ScanProgress& progress) {
    ScanFindings findings;
    bool completed = run_disk_operation([&] {
        try {
            walk_medium(medium, disk_id, options, progress, findings);
        } catch (const DiskOperationAbandoned& abandoned) {
            findings.failure = abandoned.error;
            throw;
        }
    });
    // Before the records are committed, so that they never lack what was found of them; also
    // after a walk cut short, whose records may be kept as a disk partly catalogued.
    completed =
        run_disk_operation(
            [&] {
                try {
                    append_side_entries(NAMES_SIDE, findings.details);
                    append_side_entries(VOLUMES_SIDE, {volume_entry(disk_id, findings.volume)});
                } catch (const DiskOperationAbandoned& abandoned) {
                    findings.failure = abandoned.error;
                    throw;
                }
            },
            Busy::HIDDEN) &&
        completed;
    // The members go in before any commit, tied to the records just stored: a change taken
    // back leaves them to nobody. An index that cannot be stored fails the scan, so that the
    // disk keeps its old entry rather than losing its index.
    if (completed && findings.index_archives) {
        completed = run_disk_operation(
            [&] {
                try {
                    index_noted_archives(disk_id, findings.archives);
                } catch (const DiskOperationAbandoned& abandoned) {
                    findings.failure = abandoned.error;
                    throw;
                }
            },
            Busy::HIDDEN);
    }
    // The files are read after the walk, the drive looked at once for all of them; a walk
    // given up leaves its disk to be taken back, and nothing to hash.
    if (options.content_hashes && completed) {
        hash_noted_files(medium, findings);
    }
    findings.files_to_hash.clear();
    findings.places_to_hash.clear();
    if (!completed) {
        findings.outcome = ScanOutcome::INTERRUPTED;
    }
    return findings;
}

ScanOutcome scan_disk(const char* disk_id, const SavedComment* saved, int saved_count,
                      std::vector<uint32_t>* stored) {
    std::optional<FileProgressWindow> window;
    ScanProgress progress{
        [&](const char* id) { window.emplace("Registering disk: ", id); },
        show_progress_file_name,
        [&] { window.reset(); },
        [stored](uint32_t number, const FileRecord&) {
            if (stored) {
                stored->push_back(number);
            }
        },
    };
    ScanOptions options;
    options.saved = saved;
    options.saved_count = saved_count;
    return scan_medium(current_medium(), disk_id, options, progress).outcome;
}
