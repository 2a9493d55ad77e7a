#include "platform/disk/hash/image_content.h"

#include "platform/disk/hash/file_content_hash.h"
#include "platform/disk/image/container_image.h"

#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

struct OpenFile {
    int fd;
    explicit OpenFile(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
};

bool begins_as_container(int fd) {
    std::vector<uint8_t> head(CONTAINER_SIGNATURE_BYTES);
    ssize_t got = ::pread(fd, head.data(), head.size(), 0);
    return got > 0 && container_signature({head.data(), static_cast<size_t>(got)});
}

} // namespace

std::optional<uint64_t> image_content_hash(const std::string& path) {
    {
        OpenFile file(path);
        if (file.fd < 0) {
            return std::nullopt;
        }
        if (begins_as_container(file.fd)) {
            ContainerLoad load = load_container(file.fd);
            if (load.outcome != ContainerOutcome::LOADED) {
                return std::nullopt;
            }
            return hash_bytes(load.image.data(), load.image.size());
        }
    }
    return hash_host_file(path);
}
