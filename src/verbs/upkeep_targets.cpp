#include "verbs/upkeep_targets.h"

#include "catalog/data_paths.h"
#include "catalog/record_file.h"
#include "catalog/records.h"
#include "catalog/store.h"
#include "platform/base/ascii_text.h"
#include "platform/disk/hash/image_content.h"
#include "platform/disk/image/source_identity.h"
#include "register/disk_marker.h"
#include "verbs/verb_arguments.h"
#include "verbs/verb_session.h"

#include <unordered_map>

namespace {

UpkeepTarget target_of(const std::string& disk_id, std::optional<DiskSource> remembered) {
    std::string path = remembered ? remembered->path : std::string();
    return {disk_id, std::move(path), std::move(remembered)};
}

} // namespace

std::vector<UpkeepTarget> every_registered_disk() {
    std::unordered_map<std::string, DiskSource> source_of;
    for (DiskSource& source : load_disk_sources()) {
        std::string id = source.disk_id;
        source_of.emplace(std::move(id), std::move(source));
    }
    std::vector<UpkeepTarget> targets;
    RecordFile file;
    record_file_open(file, data_paths.disks.c_str(), OPEN_READ, DISK_RECORD_SIZE);
    uint8_t raw[DISK_RECORD_SIZE];
    while (record_file_read(file, raw)) {
        DiskRecord record{};
        decode_disk_record(raw, record);
        if (record.deleted != 0) {
            continue;
        }
        auto known = source_of.find(to_upper_ascii(std::string(record.disk_id)));
        targets.push_back(target_of(record.disk_id, known == source_of.end()
                                                        ? std::nullopt
                                                        : std::optional(known->second)));
    }
    record_file_close(file);
    return targets;
}

std::optional<UpkeepTarget> registered_disk_named(const std::string& word) {
    std::optional<std::string> id = catalogue_disk_id(word);
    DiskRecord record{};
    if (!id || find_disk_record(id->c_str(), record) == NO_RECORD) {
        return std::nullopt;
    }
    return target_of(record.disk_id, find_disk_source(record.disk_id));
}

std::optional<UpkeepTarget> registered_disk_of_source(const std::string& path) {
    std::optional<SourceIdentity> identity = identify_source(path);
    if (!identity) {
        return std::nullopt;
    }
    OpenedSource opened(path);
    char marker[MARKER_ID_SIZE] = "";
    std::optional<UpkeepTarget> found;
    if (read_disk_marker(marker, opened.medium())) {
        found = registered_disk_named(marker);
    }
    std::vector<DiskSource> sources = load_disk_sources();
    for (const DiskSource& source : sources) {
        if (!found && source.path == path) {
            found = registered_disk_named(source.disk_id);
        }
    }
    // A copy or a moved image, known by its bytes.
    std::optional<uint64_t> content;
    for (const DiskSource& source : sources) {
        if (found) {
            break;
        }
        if (identity->kind != SourceKind::IMAGE || !source.content) {
            continue;
        }
        if (!content) {
            content = image_content_hash(path);
        }
        if (content == source.content) {
            found = registered_disk_named(source.disk_id);
        }
    }
    if (found) {
        found->path = path;
    }
    return found;
}
