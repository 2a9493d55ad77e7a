#include "verbs/comment_verb.h"

#include "catalog/catalogue_lock.h"
#include "catalog/data_paths.h"
#include "catalog/record_file.h"
#include "catalog/records.h"
#include "catalog/shown_records.h"
#include "catalog/store.h"
#include "platform/base/ascii_text.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"
#include "verbs/verb_arguments.h"
#include "verbs/verb_session.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int EXIT_NOT_SET = 1;

// A file's place on its disk as the records keep it: the folder closed by a backslash, and
// the name, in upper case; forward slashes count as backslashes.
struct FilePlace {
    std::string dir_path;
    std::string name;
};

FilePlace place_of(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    path = to_upper_ascii(path);
    if (path.empty() || path.front() != '\\') {
        path.insert(path.begin(), '\\');
    }
    size_t last = path.rfind('\\');
    return {path.substr(0, last + 1), path.substr(last + 1)};
}

// The record numbers of the disk's live file records at this place.
std::vector<uint32_t> records_at(const char* disk_id, const FilePlace& place) {
    std::vector<uint32_t> numbers;
    RecordFile file;
    record_file_open(file, data_paths.files.c_str(), OPEN_READ, FILE_RECORD_SIZE);
    uint8_t raw[FILE_RECORD_SIZE];
    for (uint32_t n = 0; record_file_read(file, raw); ++n) {
        FileRecord record{};
        decode_file_record(raw, record);
        if (record.deleted == 0 && disk_ids_equal(record.disk_id, disk_id) &&
            place.dir_path == record.dir_path && place.name == record.name) {
            numbers.push_back(n);
        }
    }
    record_file_close(file);
    return numbers;
}

// The comment field as a record holds it: the text, then NULs to its end.
template <size_t SIZE>
std::array<uint8_t, SIZE> comment_field(const std::string& text) {
    std::array<uint8_t, SIZE> field{};
    std::memcpy(field.data(), text.data(), std::min(text.size(), SIZE - 1));
    return field;
}

// Sets the comment in place, each record rewritten in one write; false (told) when the
// disk or the file is not there.
bool set_comment(const std::string& id, const std::optional<FilePlace>& place,
                 const std::string& text) {
    CatalogueChangeLock held;
    DiskRecord disk{};
    uint32_t disk_record = find_disk_record(id.c_str(), disk);
    if (disk_record == NO_RECORD) {
        std::fprintf(stderr, "failed %s: no such disk in the catalogue\n", id.c_str());
        return false;
    }
    if (!place) {
        auto field = comment_field<DISK_COMMENT_SIZE>(text);
        patch_shown_record(ShownDisk{disk_record, disk.disk_id}, DISK_COMMENT, field.data(),
                           DISK_COMMENT_SIZE);
        std::fprintf(stderr, "comment of %s set\n", disk.disk_id);
        return true;
    }
    std::vector<uint32_t> numbers = records_at(id.c_str(), *place);
    if (numbers.empty()) {
        std::fprintf(stderr, "failed %s: no file %s%s on the disk\n", disk.disk_id,
                     place->dir_path.c_str(), place->name.c_str());
        return false;
    }
    auto field = comment_field<FILE_COMMENT_SIZE>(text);
    for (uint32_t number : numbers) {
        ShownFile shown{number, disk.disk_id, place->dir_path.c_str(), place->name.c_str()};
        patch_shown_record(shown, FILE_COMMENT, field.data(), FILE_COMMENT_SIZE);
    }
    std::fprintf(stderr, "comment of %s %s%s set\n", disk.disk_id, place->dir_path.c_str(),
                 place->name.c_str());
    return true;
}

} // namespace

int run_comment_verb(const CommentOptions& options) {
    std::optional<std::string> id = catalogue_disk_id(options.disk);
    if (!id) {
        std::fprintf(stderr, "tamsolin: '%s' is no disk ID: 1 to 4 letters or digits\n",
                     options.disk.c_str());
        return EXIT_REFUSED;
    }
    size_t most = options.file ? FILE_COMMENT_SIZE - 1 : DISK_COMMENT_SIZE - 1;
    std::optional<std::string> text = internal_argument(options.text, "the comment", most);
    if (!text) {
        return EXIT_REFUSED;
    }
    int code = open_verb_session();
    if (code != 0) {
        return code;
    }
    std::optional<FilePlace> place;
    if (options.file) {
        place = place_of(*options.file);
    }
    try {
        return set_comment(*id, place, *text) ? 0 : EXIT_NOT_SET;
    } catch (const DiskOperationAbandoned& abandoned) {
        std::fprintf(stderr, "failed %s: %s\n", id->c_str(), failure_text(abandoned).c_str());
        return EXIT_NOT_SET;
    }
}
