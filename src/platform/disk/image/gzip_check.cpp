#include "platform/disk/image/gzip_check.h"

#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

constexpr size_t BLOCK = size_t{64} * 1024;
// zlib's window bits, with 16 added: a gzip header and trailer around the deflate data.
constexpr int GZIP_WINDOW_BITS = 16 + MAX_WBITS;
constexpr unsigned char GZIP_ID1 = 0x1F;
constexpr unsigned char GZIP_ID2 = 0x8B;

struct Inflater {
    z_stream stream{};
    bool ready = inflateInit2(&stream, GZIP_WINDOW_BITS) == Z_OK;
    Inflater() = default;
    ~Inflater() {
        if (ready) {
            inflateEnd(&stream);
        }
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

} // namespace

std::string gzip_check_failure(int fd, uint64_t most_bytes) {
    Inflater inflater;
    if (!inflater.ready) {
        return "not enough memory";
    }
    z_stream& stream = inflater.stream;
    std::vector<unsigned char> in(BLOCK);
    std::vector<unsigned char> out(BLOCK);
    off_t offset = 0;
    uint64_t decoded = 0;
    bool member_ended = false;
    for (;;) {
        if (stream.avail_in == 0) {
            ssize_t got = ::pread(fd, in.data(), in.size(), offset);
            if (got < 0) {
                return "unreadable container";
            }
            if (got == 0) {
                // The end of the file: right after a member's trailer, or inside a member.
                return member_ended ? "" : "the gzip stream ends early";
            }
            offset += got;
            stream.next_in = in.data();
            stream.avail_in = static_cast<uInt>(got);
        }
        if (member_ended) {
            // What follows a member is another one, or something gzip leaves alone too.
            bool another = stream.next_in[0] == GZIP_ID1 &&
                           (stream.avail_in < 2 || stream.next_in[1] == GZIP_ID2);
            if (!another) {
                return "";
            }
            inflateReset(&stream);
            member_ended = false;
        }
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        int status = inflate(&stream, Z_NO_FLUSH);
        decoded += out.size() - stream.avail_out;
        if (decoded > most_bytes) {
            return "archive larger than any diskette collection";
        }
        if (status == Z_STREAM_END) {
            member_ended = true;
        } else if (status != Z_OK && status != Z_BUF_ERROR) {
            return stream.msg ? stream.msg : "damaged gzip stream";
        }
    }
}
