#include "platform/disk/image/container_image.h"

#include "platform/disk/image/gzip_check.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <unistd.h>

namespace {

constexpr size_t KB = 1024;
// The sizes of the PC diskette formats, from 160 KB single-sided to 2.88 MB.
constexpr uint64_t DISKETTE_BYTES[] = {160 * KB,  180 * KB,  320 * KB,  360 * KB,
                                       720 * KB,  1200 * KB, 1232 * KB, 1440 * KB,
                                       1680 * KB, 1722 * KB, 2880 * KB};
constexpr const char* IMAGE_EXTENSIONS[] = {".img", ".ima", ".imd", ".dsk", ".vfd", ".flp"};
constexpr size_t READ_BLOCK = 64 * KB;
constexpr size_t TAR_MAGIC_OFFSET = 257;
// How many times the image limit a compressed tar may hold in all before its end.
constexpr uint64_t LISTING_FACTOR = 64;

struct Magic {
    size_t offset;
    std::string_view bytes;
    bool compressed_stream; // a filter around one stream, not an archive format
    bool gzip = false;      // libarchive leaves its check to us
};

using namespace std::string_view_literals;
const Magic MAGICS[] = {
    {0, "\x1F\x8B"sv, true, true},           // gzip
    {0, "BZh"sv, true},                      // bzip2
    {0, "\xFD\x37\x7A\x58\x5A\x00"sv, true}, // xz
    {0, "\x28\xB5\x2F\xFD"sv, true},         // zstd
    {0, "PK\x03\x04"sv, false},              // zip
    {0, "PK\x05\x06"sv, false},              // an empty zip
    {0, "7z\xBC\xAF\x27\x1C"sv, false},      // 7z
    {0, "Rar!\x1A\x07"sv, false},            // rar 1.5 to 5
    {TAR_MAGIC_OFFSET, "ustar"sv, false},    // tar
};

const Magic* find_magic(std::span<const uint8_t> head) {
    for (const Magic& magic : MAGICS) {
        if (head.size() >= magic.offset + magic.bytes.size() &&
            std::memcmp(head.data() + magic.offset, magic.bytes.data(), magic.bytes.size()) == 0) {
            return &magic;
        }
    }
    return nullptr;
}

struct ArchiveCloser {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
using Archive = std::unique_ptr<archive, ArchiveCloser>;

// What the content is read as: a compressed stream holds one image or a tar; archives are
// read as what they are.
enum class Reading { STREAM_OR_TAR, STREAM, ARCHIVE };

std::string failure(archive* reader) {
    const char* text = reader ? archive_error_string(reader) : nullptr;
    return text ? text : "unreadable container";
}

// A reader over the file from its start, with the formats of `reading`; none, with the
// reason in `error`, when the start already fails.
Archive open_reader(int fd, Reading reading, std::string& error) {
    Archive reader(archive_read_new());
    if (!reader || ::lseek(fd, 0, SEEK_SET) != 0) {
        error = "unreadable container";
        return nullptr;
    }
    archive_read_support_filter_all(reader.get());
    if (reading != Reading::STREAM) {
        archive_read_support_format_tar(reader.get());
    }
    if (reading == Reading::ARCHIVE) {
        archive_read_support_format_zip(reader.get());
        archive_read_support_format_7zip(reader.get());
        archive_read_support_format_rar(reader.get());
        archive_read_support_format_rar5(reader.get());
    } else {
        archive_read_support_format_raw(reader.get());
    }
    if (archive_read_open_fd(reader.get(), fd, READ_BLOCK) != ARCHIVE_OK) {
        error = failure(reader.get());
        return nullptr;
    }
    return reader;
}

bool diskette_size(uint64_t size) {
    return std::find(std::begin(DISKETTE_BYTES), std::end(DISKETTE_BYTES), size) !=
           std::end(DISKETTE_BYTES);
}

bool image_name(std::string_view name) {
    for (std::string_view extension : IMAGE_EXTENSIONS) {
        if (name.size() >= extension.size() &&
            std::equal(
                extension.begin(), extension.end(), name.end() - extension.size(),
                [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
            return true;
        }
    }
    return false;
}

struct Member {
    size_t index; // among all entries, in archive order
    bool size_known;
    uint64_t size;
    bool sized_as_image;
    bool named_as_image;
};

// The entry to read, or the outcome that stops the load.
struct Choice {
    std::optional<Member> member;
    ContainerOutcome outcome;
    std::string reason;
};

// The one member for which `test` holds, if there is exactly one.
std::optional<Member> only(const std::vector<Member>& members, bool Member::*test) {
    std::optional<Member> found;
    for (const Member& member : members) {
        if (member.*test) {
            if (found) {
                return std::nullopt;
            }
            found = member;
        }
    }
    return found;
}

Choice choose(const std::vector<Member>& members) {
    for (bool Member::*test : {&Member::sized_as_image, &Member::named_as_image}) {
        if (std::optional<Member> member = only(members, test)) {
            return {member, ContainerOutcome::LOADED, ""};
        }
    }
    // A compressed stream has one member whose size only reading tells.
    if (members.size() == 1 && !members[0].size_known) {
        return {members[0], ContainerOutcome::LOADED, ""};
    }
    auto sized = std::count_if(members.begin(), members.end(),
                               [](const Member& m) { return m.sized_as_image; });
    auto named = std::count_if(members.begin(), members.end(),
                               [](const Member& m) { return m.named_as_image; });
    if (sized > 1 || named > 1) {
        return {std::nullopt, ContainerOutcome::SEVERAL_IMAGES,
                std::to_string(std::max(sized, named)) + " diskette images in the archive"};
    }
    return {std::nullopt, ContainerOutcome::NO_IMAGE, "no diskette image in the archive"};
}

// The regular files of the container, in order; false with `error` when it is unreadable,
// or when a compressed tar holds more than `limit` bytes before its end.
bool list_members(int fd, Reading reading, size_t limit, std::vector<Member>& members,
                  std::string& error) {
    members.clear();
    Archive reader = open_reader(fd, reading, error);
    if (!reader) {
        return false;
    }
    // Going past a member of a compressed stream means decompressing it: a raw stream
    // has one member, and the members of a compressed tar are bounded in all.
    uint64_t passed_bytes = 0;
    uint64_t passable_bytes = uint64_t{limit} * LISTING_FACTOR;
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    for (size_t index = 0; (status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK;
         ++index) {
        bool known = archive_entry_size_is_set(entry) != 0;
        uint64_t size = known ? static_cast<uint64_t>(archive_entry_size(entry)) : 0;
        if (archive_entry_filetype(entry) == AE_IFREG) {
            const char* name = archive_entry_pathname(entry);
            members.push_back(
                {index, known, size, known && diskette_size(size), name && image_name(name)});
        }
        if (archive_format(reader.get()) == ARCHIVE_FORMAT_RAW) {
            return true;
        }
        passed_bytes += size;
        if (reading != Reading::ARCHIVE && passed_bytes > passable_bytes) {
            error = "archive larger than any diskette collection";
            return false;
        }
    }
    if (status != ARCHIVE_EOF) {
        error = failure(reader.get());
        return false;
    }
    return true;
}

// Reads the entry at the reader's position into `load`, stopping one byte past `limit`.
void read_member(archive* reader, size_t limit, ContainerLoad& load) {
    std::vector<uint8_t> bytes(limit + 1);
    size_t used = 0;
    for (;;) {
        la_ssize_t got = archive_read_data(reader, bytes.data() + used, bytes.size() - used);
        if (got < 0) {
            load = {ContainerOutcome::DAMAGED, {}, failure(reader), used};
            return;
        }
        used += static_cast<size_t>(got);
        if (used > limit) {
            load = {ContainerOutcome::TOO_LARGE, {}, "image larger than any diskette", used};
            return;
        }
        if (got == 0) {
            break;
        }
    }
    bytes.resize(used);
    bytes.shrink_to_fit();
    load = {ContainerOutcome::LOADED, std::move(bytes), "", used};
}

} // namespace

bool container_signature(std::span<const uint8_t> head) {
    return find_magic(head) != nullptr;
}

ContainerLoad load_container(int fd, size_t limit) {
    std::vector<uint8_t> head(CONTAINER_SIGNATURE_BYTES);
    ssize_t got = ::pread(fd, head.data(), head.size(), 0);
    const Magic* magic = got > 0 ? find_magic({head.data(), static_cast<size_t>(got)}) : nullptr;
    if (!magic) {
        return {ContainerOutcome::DAMAGED, {}, "not a container", 0};
    }
    // First the list of members, then the chosen one read from a fresh start, since not
    // every format can go back.
    Reading reading = magic->compressed_stream ? Reading::STREAM_OR_TAR : Reading::ARCHIVE;
    std::vector<Member> members;
    std::string error;
    if (!list_members(fd, reading, limit, members, error)) {
        return {ContainerOutcome::DAMAGED, {}, error, 0};
    }
    // An image that opens with a zero sector reads as an empty tar.
    if (reading == Reading::STREAM_OR_TAR && members.empty()) {
        reading = Reading::STREAM;
        if (!list_members(fd, reading, limit, members, error)) {
            return {ContainerOutcome::DAMAGED, {}, error, 0};
        }
    }
    Choice choice = choose(members);
    if (!choice.member) {
        return {choice.outcome, {}, choice.reason, 0};
    }
    if (choice.member->size_known && choice.member->size > limit) {
        return {ContainerOutcome::TOO_LARGE, {}, "image larger than any diskette", 0};
    }
    Archive reader = open_reader(fd, reading, error);
    if (!reader) {
        return {ContainerOutcome::DAMAGED, {}, error, 0};
    }
    archive_entry* entry = nullptr;
    for (size_t index = 0; index <= choice.member->index; ++index) {
        if (archive_read_next_header(reader.get(), &entry) != ARCHIVE_OK) {
            return {ContainerOutcome::DAMAGED, {}, failure(reader.get()), 0};
        }
    }
    ContainerLoad load;
    read_member(reader.get(), limit, load);
    if (load.outcome == ContainerOutcome::LOADED && magic->gzip) {
        // A compressed tar was listed to its end, within the listing's bound, before this.
        std::string wrong = gzip_check_failure(fd, uint64_t{limit} * (LISTING_FACTOR + 1));
        if (!wrong.empty()) {
            return {ContainerOutcome::DAMAGED, {}, wrong, load.bytes_decoded};
        }
    }
    return load;
}
