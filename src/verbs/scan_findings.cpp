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

std::string described_disk_comment(const ScanMedium& medium, const char* id,
                                   const std::string& path) {
    DiskDescriptionFinding description = read_disk_description(medium);
    if (description.found == DiskDescription::REFUSED) {
        std::fprintf(stderr, "%s %s: FILE_ID.DIZ not taken: %s has no place in the catalogue\n", id,
                     path.c_str(), code_point_text(description.refused).c_str());
    }
    return description.comment;
}

void keep_scan_findings(const char* id, const std::string& path, ScanFindings& findings) {
    try {
        collect_file_hashes(findings);
        store_content_hashes(findings.hashes);
    } catch (const DiskOperationAbandoned& abandoned) {
        std::fprintf(stderr, "%s %s: the content hashes could not be kept: %s\n", id, path.c_str(),
                     abandon_cause(abandoned).c_str());
    }
    for (const RefusedDescription& left_out : findings.refused) {
        std::fprintf(stderr,
                     "%s %s: the description of %s not taken: %s has no place in the "
                     "catalogue\n",
                     id, path.c_str(), internal_to_utf8(left_out.path).c_str(),
                     code_point_text(left_out.refused).c_str());
    }
    for (const std::string& unread : findings.unhashed) {
        std::fprintf(stderr, "%s %s: %s could not be read: no content hash\n", id, path.c_str(),
                     internal_to_utf8(unread).c_str());
    }
}
