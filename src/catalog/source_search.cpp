#include "catalog/source_search.h"

#include "platform/disk/hash/image_content.h"
#include "platform/disk/image/container_image.h"
#include "platform/host/file_walk.h"

#include <set>

namespace {

const std::optional<SourceIdentity>& identity_of(SearchCandidate& candidate) {
    if (!candidate.looked_at) {
        candidate.identity = identify_source(candidate.path);
        candidate.looked_at = true;
    }
    return candidate.identity;
}

const std::optional<uint64_t>& content_of(SearchCandidate& candidate) {
    if (!candidate.hashed) {
        candidate.content = image_content_hash(candidate.path);
        candidate.hashed = true;
    }
    return candidate.content;
}

bool holds_source(SearchCandidate& candidate, const DiskSource& source) {
    const std::optional<SourceIdentity>& identity = identity_of(candidate);
    if (!identity || identity->kind != SourceKind::IMAGE) {
        return false;
    }
    if (!source.content) {
        return identity->size == source.identity.size &&
               identity->mtime_ns == source.identity.mtime_ns &&
               identity->fingerprint == source.identity.fingerprint;
    }
    // A diskette may come out of a compressed file of any size; a larger image keeps its
    // size wherever it goes.
    bool may_hold =
        identity->size == source.identity.size || identity->size <= CONTAINER_IMAGE_LIMIT;
    return may_hold && content_of(candidate) == source.content;
}

} // namespace

SourceSearch start_source_search(const std::vector<std::string>& folders,
                                 const std::vector<DiskSource>& unchanged_sources) {
    std::set<std::string> kept;
    for (const DiskSource& source : unchanged_sources) {
        kept.insert(source.path);
    }
    SourceSearch search;
    for (std::string& path : regular_files_under(folders)) {
        if (kept.count(path) == 0) {
            search.candidates.push_back({std::move(path)});
        }
    }
    return search;
}

std::optional<std::string> find_moved_source(SourceSearch& search, const DiskSource& source) {
    if (source.identity.kind != SourceKind::IMAGE) {
        return std::nullopt;
    }
    for (SearchCandidate& candidate : search.candidates) {
        if (!candidate.taken && holds_source(candidate, source)) {
            candidate.taken = true;
            return candidate.path;
        }
    }
    return std::nullopt;
}
