#include "platform/disk/file_content_hash.h"

#include "platform/disk/dos_files.h"

#include <memory>
#include <xxhash.h>

namespace {

// One read per cluster run at most a FAT volume could hand over in one go.
constexpr uint32_t HASH_READ_BLOCK = 65536;

struct StateDeleter {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

struct OpenHandle {
    int handle = -1;
    ~OpenHandle() {
        if (handle >= 0) {
            dos_close(handle);
        }
    }
};

} // namespace

bool hash_file_content(const char* path, uint64_t& hash) {
    std::unique_ptr<XXH3_state_t, StateDeleter> state(XXH3_createState());
    if (!state || XXH3_64bits_reset(state.get()) == XXH_ERROR) {
        return false;
    }
    OpenHandle file;
    if (dos_open(path, OPEN_READ, file.handle) != DOS_OK) {
        file.handle = -1;
        return false;
    }
    // One buffer for every file: a fresh one each time cost more than the hashing.
    static const std::unique_ptr<uint8_t[]> block =
        std::make_unique_for_overwrite<uint8_t[]>(HASH_READ_BLOCK);
    for (;;) {
        uint32_t done = 0;
        if (dos_read(file.handle, block.get(), HASH_READ_BLOCK, done) != DOS_OK) {
            return false;
        }
        if (done == 0) {
            break;
        }
        XXH3_64bits_update(state.get(), block.get(), done);
    }
    hash = XXH3_64bits_digest(state.get());
    return true;
}

uint64_t hash_bytes(const void* bytes, uint64_t count) {
    return XXH3_64bits(bytes, count);
}
