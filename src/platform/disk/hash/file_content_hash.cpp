#include "platform/disk/hash/file_content_hash.h"

#include "platform/disk/dos/dos_files.h"
#include "platform/disk/drive/drive_volume.h"
#include "platform/disk/fat/fat_files.h"
#include "platform/disk/medium/drive_number.h"
#include "platform/disk/medium/injected_faults.h"
#include "platform/host/parallel_work.h"

#include <algorithm>
#include <memory>
#include <span>
#include <xxhash.h>

struct DriveHashing {
    std::vector<FileRuns> files;
    std::vector<size_t> found; // the files whose whole chain is known, by index
    std::vector<std::unique_ptr<SectorDevice>> readers;
    std::vector<std::optional<uint64_t>> hashes;
    bool on_workers = false;
};

void DriveHashingDeleter::operator()(DriveHashing* hashing) const {
    if (hashing->on_workers) {
        finish_parallel_work();
    }
    delete hashing;
}

namespace {

// One read per cluster run at most a FAT volume could hand over in one go.
constexpr uint32_t HASH_READ_BLOCK = 65536;

struct StateDeleter {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};
using HashState = std::unique_ptr<XXH3_state_t, StateDeleter>;

HashState fresh_state() {
    HashState state(XXH3_createState());
    if (state && XXH3_64bits_reset(state.get()) == XXH_ERROR) {
        state.reset();
    }
    return state;
}

// The read buffer of the thread: a fresh one for every file cost more than the hashing.
uint8_t* thread_block() {
    thread_local const std::unique_ptr<uint8_t[]> block =
        std::make_unique_for_overwrite<uint8_t[]>(HASH_READ_BLOCK);
    return block.get();
}

struct OpenHandle {
    int handle = -1;
    ~OpenHandle() {
        if (handle >= 0) {
            dos_close(handle);
        }
    }
};

// Reads a file's runs from the device and hashes its bytes; nullopt when a read fails.
std::optional<uint64_t> hash_runs(SectorDevice& device, const FileRuns& file) {
    HashState state = fresh_state();
    if (!state) {
        return std::nullopt;
    }
    uint8_t* block = thread_block();
    uint64_t left = file.size;
    for (const MediumRun& run : file.runs) {
        for (uint32_t done = 0; done < run.length && left > 0;) {
            uint32_t piece = std::min(run.length - done, HASH_READ_BLOCK);
            if (!device.read_once(run.offset + done, std::span<uint8_t>(block, piece))) {
                return std::nullopt;
            }
            auto taken = static_cast<size_t>(std::min<uint64_t>(piece, left));
            XXH3_64bits_update(state.get(), block, taken);
            left -= taken;
            done += piece;
        }
    }
    return XXH3_64bits_digest(state.get());
}

// Reads a host file, or one on a drive, whole through the DOS file services; false when it
// cannot be opened or read to its end.
bool hash_file_content(const char* path, uint64_t& hash) {
    HashState state = fresh_state();
    if (!state) {
        return false;
    }
    OpenHandle file;
    if (dos_open(path, OPEN_READ, file.handle) != DOS_OK) {
        file.handle = -1;
        return false;
    }
    uint8_t* block = thread_block();
    for (;;) {
        uint32_t done = 0;
        if (dos_read(file.handle, block, HASH_READ_BLOCK, done) != DOS_OK) {
            return false;
        }
        if (done == 0) {
            break;
        }
        XXH3_64bits_update(state.get(), block, done);
    }
    hash = XXH3_64bits_digest(state.get());
    return true;
}

// One reader of the medium for each lane of the work, the caller's among them: none when
// the device offers no others, or when a test counts the sector reads, which must then come
// one after another in their order.
std::vector<std::unique_ptr<SectorDevice>> lane_readers(const SectorDevice& device, size_t files) {
    std::vector<std::unique_ptr<SectorDevice>> readers;
    if (fault_armed() || parallel_workers() == 0) {
        return readers;
    }
    size_t wanted = std::min(parallel_workers() + 1, files);
    while (readers.size() < wanted) {
        std::unique_ptr<SectorDevice> reader = device.reader_for_thread();
        if (!reader) {
            readers.clear();
            break;
        }
        readers.push_back(std::move(reader));
    }
    return readers;
}

// Follows the chains here, since the volume and the critical-error handler belong to this
// thread; the data reads then begin on a worker, or are all done here when there is none.
void start_on_volume(FatVolume& volume, const std::vector<FileToHash>& wanted, DriveHashing& job) {
    job.files.resize(wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (fat_file_runs(volume, wanted[i].first_cluster, wanted[i].size, job.files[i])) {
            job.found.push_back(i);
        }
    }
    job.readers = lane_readers(*volume.device, job.found.size());
    if (job.readers.empty()) {
        for (size_t i : job.found) {
            job.hashes[i] = hash_runs(*volume.device, job.files[i]);
        }
        return;
    }
    job.on_workers = true;
    start_parallel_work(
        job.found.size(), job.readers.size(), [hashing = &job](size_t item, size_t lane) {
            size_t i = hashing->found[item];
            hashing->hashes[i] = hash_runs(*hashing->readers[lane], hashing->files[i]);
        });
}

} // namespace

DriveHashingJob start_hashing_drive_files(int drive, const std::vector<FileToHash>& files) {
    DriveHashingJob job(new DriveHashing);
    job->hashes.resize(files.size());
    if (files.empty()) {
        return job;
    }
    bool on_folder = false;
    drive_call([&] {
        DriveVolume volume = open_drive_volume(drive, false);
        on_folder = volume.folder;
        if (!on_folder) {
            start_on_volume(volume.fat, files, *job);
        }
        return DOS_OK;
    });
    if (on_folder) {
        // Host files, each opened through the folder's own name rules.
        std::string root = drive_root(drive);
        for (size_t i = 0; i < files.size(); ++i) {
            uint64_t hash = 0;
            if (hash_file_content((root + files[i].path).c_str(), hash)) {
                job->hashes[i] = hash;
            }
        }
    }
    return job;
}

std::vector<std::optional<uint64_t>> finish_hashing(DriveHashingJob job) {
    if (job->on_workers) {
        finish_parallel_work();
        job->on_workers = false;
    }
    return std::move(job->hashes);
}

std::optional<uint64_t> hash_host_file(const std::string& path) {
    uint64_t hash = 0;
    if (!hash_file_content(path.c_str(), hash)) {
        return std::nullopt;
    }
    return hash;
}

uint64_t hash_bytes(const void* bytes, uint64_t count) {
    return XXH3_64bits(bytes, count);
}
