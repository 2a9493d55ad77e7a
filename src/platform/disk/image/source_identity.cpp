#include "platform/disk/image/source_identity.h"

#include "platform/disk/image/container_image.h"
#include "platform/disk/image/packed_medium.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <xxhash.h>

namespace {

int64_t mtime_ns_of(const struct stat& status) {
    constexpr int64_t NS_PER_SECOND = 1000000000;
    return static_cast<int64_t>(status.st_mtim.tv_sec) * NS_PER_SECOND + status.st_mtim.tv_nsec;
}

// Reads up to `count` bytes from the start; -1 on a read error.
ssize_t read_leading_bytes(int fd, unsigned char* buffer, size_t count) {
    size_t got = 0;
    while (got < count) {
        ssize_t result = ::pread(fd, buffer + got, count - got, static_cast<off_t>(got));
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result < 0) {
            return -1;
        }
        if (result == 0) {
            break;
        }
        got += static_cast<size_t>(result);
    }
    return static_cast<ssize_t>(got);
}

std::optional<SourceIdentity> identify_folder(const std::string& path, const struct stat& status) {
    if (::access(path.c_str(), R_OK | X_OK) != 0) {
        return std::nullopt;
    }
    return SourceIdentity{SourceKind::FOLDER, 0, mtime_ns_of(status), 0};
}

std::optional<SourceIdentity> identify_image(const std::string& path, SourceKind kind) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<SourceIdentity> identity;
    struct stat status {};
    unsigned char leading[SOURCE_FINGERPRINT_BYTES];
    ssize_t got = -1;
    // A device reports no size in its status; its end is where a seek to the end lands.
    off_t end = ::lseek(fd, 0, SEEK_END);
    if (::fstat(fd, &status) == 0 && end >= 0) {
        got = read_leading_bytes(fd, leading, sizeof leading);
    }
    if (got >= 0) {
        identity = SourceIdentity{kind, static_cast<uint64_t>(end), mtime_ns_of(status),
                                  source_fingerprint(leading, static_cast<size_t>(got))};
    }
    ::close(fd);
    return identity;
}

} // namespace

uint64_t source_fingerprint(const void* bytes, size_t count) {
    return XXH64(bytes, count, 0);
}

std::optional<SourceIdentity> identify_source(const std::string& path) {
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    if (S_ISDIR(status.st_mode)) {
        return identify_folder(path, status);
    }
    if (S_ISREG(status.st_mode)) {
        return identify_image(path, SourceKind::IMAGE);
    }
    if (S_ISBLK(status.st_mode)) {
        return identify_image(path, SourceKind::DEVICE);
    }
    return std::nullopt;
}

bool same_identity(const SourceIdentity& a, const SourceIdentity& b) {
    return a == b;
}

namespace {

// A compressed, archived or ImageDisk image is never written, whatever its permissions.
bool packed_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    std::vector<uint8_t> head(CONTAINER_SIGNATURE_BYTES);
    ssize_t got = read_leading_bytes(fd, head.data(), head.size());
    ::close(fd);
    return got > 0 && packed_kind({head.data(), static_cast<size_t>(got)}) != PackedKind::NONE;
}

} // namespace

bool source_read_only(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return false;
    }
    constexpr mode_t ANY_WRITE = S_IWUSR | S_IWGRP | S_IWOTH;
    return (status.st_mode & ANY_WRITE) == 0 || ::access(path.c_str(), W_OK) != 0 ||
           (S_ISREG(status.st_mode) && packed_file(path));
}

std::string absolute_source_path(const std::string& path) {
    std::error_code failed;
    std::filesystem::path absolute = std::filesystem::absolute(path, failed);
    if (failed) {
        return path;
    }
    std::string normal = absolute.lexically_normal().string();
    // A folder named with a final slash keeps none, so the same folder has one name.
    while (normal.size() > 1 && normal.back() == '/') {
        normal.pop_back();
    }
    return normal;
}
