#include "verbs/scan_findings.h"

#include "catalog/content_hashes.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/terminal/cp437_utf8.h"
#include "register/scan_extras.h"
#include "verbs/verb_session.h"

#include <cstdio>

namespace {

// The character as U+XXXX, for a message that names one the catalogue cannot hold.
std::string code_point_text(char32_t refused) {
    char text[sizeof "U+10FFFF"];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(refused));
    return text;
}

} // namespace

std::string described_disk_comment(const char* id, const std::string& path) {
    std::string comment;
    char32_t refused = 0;
    if (read_disk_description(comment, refused) == DiskDescription::REFUSED) {
        std::fprintf(stderr, "%s %s: FILE_ID.DIZ not taken: %s has no place in the catalogue\n", id,
                     path.c_str(), code_point_text(refused).c_str());
    }
    return comment;
}

void keep_scan_findings(const char* id, const std::string& path) {
    try {
        collect_file_hashes();
        store_content_hashes(scan_harvest.hashes);
    } catch (const DiskOperationAbandoned&) {
        std::fprintf(stderr, "%s %s: the content hashes could not be kept: %s\n", id, path.c_str(),
                     last_disk_failure().c_str());
    }
    for (const RefusedDescription& left_out : scan_harvest.refused) {
        std::fprintf(stderr,
                     "%s %s: the description of %s not taken: %s has no place in the "
                     "catalogue\n",
                     id, path.c_str(), internal_to_utf8(left_out.path).c_str(),
                     code_point_text(left_out.refused).c_str());
    }
    for (const std::string& unread : scan_harvest.unhashed) {
        std::fprintf(stderr, "%s %s: %s could not be read: no content hash\n", id, path.c_str(),
                     internal_to_utf8(unread).c_str());
    }
}
