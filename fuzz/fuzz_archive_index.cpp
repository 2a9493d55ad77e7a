// Any bytes as the archive member index, read as files --in-archives reads it: the side
// file's records give whole entries only, and each entry's payload (and the bytes
// themselves, as one payload) is refused or decoded into members that encode back to the
// very same bytes.
#include "catalog/archive_index.h"
#include "catalog/side_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check_payload(std::string_view payload) {
    ArchiveContents contents;
    if (!decode_archive_contents(payload, contents)) {
        return;
    }
    if (encode_archive_contents(contents) != payload) {
        std::abort();
    }
    for (const IndexedMember& member : contents.members) {
        if (member.path.size() > MEMBER_PATH_MOST || member.method.size() > MEMBER_METHOD_MOST) {
            std::abort();
        }
        (void)member_short_name(member.path);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check_payload(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string joined;
    decode_side_entries(data, size, joined,
                        [&](const SideEntryView& entry, uint32_t, uint32_t records) {
                            if (records == 0 || entry.payload.size() > SIDE_PAYLOAD_MOST) {
                                std::abort();
                            }
                            check_payload(entry.payload);
                        });
    return 0;
}
