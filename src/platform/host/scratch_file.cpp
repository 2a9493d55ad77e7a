#include "platform/host/scratch_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

[[noreturn]] void refused(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

std::string scratch_folder() {
    const char* tmpdir = std::getenv("TMPDIR");
    return tmpdir && tmpdir[0] != 0 ? tmpdir : "/tmp";
}

} // namespace

ScratchFile::~ScratchFile() {
    if (fd >= 0) {
        close(fd);
    }
}

void scratch_open(ScratchFile& file) {
    std::string folder = scratch_folder();
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A file system without unnamed files: a named one, its name taken away at once.
        std::string path = folder + "/tamsolin-XXXXXX";
        fd = mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0) {
            refused("cannot make a work file in the temporary folder");
        }
        unlink(path.c_str());
    }
    file.fd = fd;
    file.length = 0;
}

void scratch_append(ScratchFile& file, const void* bytes, size_t count) {
    const auto* from = static_cast<const char*>(bytes);
    while (count > 0) {
        ssize_t written = write(file.fd, from, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            errno = written == 0 ? ENOSPC : errno;
            refused("cannot write the work file in the temporary folder");
        }
        from += written;
        count -= static_cast<size_t>(written);
        file.length += static_cast<uint64_t>(written);
    }
}

size_t scratch_read(const ScratchFile& file, uint64_t offset, void* bytes, size_t count) {
    auto* into = static_cast<char*>(bytes);
    size_t done = 0;
    while (done < count) {
        ssize_t got = pread(file.fd, into + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            refused("cannot read the work file in the temporary folder");
        }
        if (got == 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    return done;
}
