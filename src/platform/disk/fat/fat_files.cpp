#include "platform/disk/fat/fat_files.h"

#include "platform/base/little_endian.h"
#include "platform/disk/fat/fat_directory.h"
#include "platform/disk/medium/dos_types.h"
#include "platform/disk/medium/drive_dos_time.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

uint8_t* file_entry(FatFile& file) {
    return fat_window(file.volume, file.entry_sector) + file.entry_offset;
}

void stamp_entry(uint8_t* entry, bool created) {
    DosStamp now = dos_stamp(std::time(nullptr));
    store_16(entry + DIR_WrtTime, now.time);
    store_16(entry + DIR_WrtDate, now.date);
    store_16(entry + DIR_LstAccDate, now.date);
    if (created) {
        entry[DIR_CrtTimeTenth] = 0;
        store_16(entry + DIR_CrtTime, now.time);
        store_16(entry + DIR_CrtDate, now.date);
    }
}

// Takes the entry of `ref` as the file's own.
void bind_entry(FatFile& file, const FatEntryRef& ref, bool writable) {
    uint32_t per_sector = file.volume.bytes_per_sector / DIR_ENTRY_SIZE;
    file.entry_sector = ref.dir.sectors[ref.index / per_sector];
    file.entry_offset = (ref.index % per_sector) * DIR_ENTRY_SIZE;
    const uint8_t* entry = file_entry(file);
    file.first_cluster = fat_entry_cluster(entry);
    file.size = load_32(entry + DIR_FileSize);
    file.position = 0;
    file.writable = writable;
}

// True when the last name of a path can be a file's name.
bool is_creatable(const uint8_t name[DOS_NAME_BYTES]) {
    if (name[0] == ' ' || name[0] == '.') {
        return false;
    }
    return std::none_of(name, name + DOS_NAME_BYTES, [](uint8_t c) { return c == '?'; });
}

// Clusters of the file up to the one holding byte `end - 1`, allocated when missing.
// Fewer come back when the volume is full.
std::vector<uint32_t> clusters_for(FatFile& file, uint32_t end) {
    FatVolume& volume = file.volume;
    std::vector<uint32_t> chain = fat_chain(volume, file.first_cluster);
    uint64_t bytes = fat_cluster_bytes(volume);
    size_t needed = static_cast<size_t>((end + bytes - 1) / bytes);
    while (chain.size() < needed) {
        uint32_t added = fat_allocate(volume, chain.empty() ? 0 : chain.back());
        if (added == 0) {
            break;
        }
        if (chain.empty()) {
            file.first_cluster = added;
        }
        chain.push_back(added);
    }
    return chain;
}

// The whole sectors from `sector` on that lie one after the other on the volume and are all
// wanted, `wanted` bytes at most: the rest of this cluster and of the clusters that follow
// it in the chain and on the volume.
uint32_t contiguous_sectors(const FatVolume& volume, const std::vector<uint32_t>& chain,
                            size_t link, uint32_t sector, uint32_t wanted) {
    uint32_t per_cluster = volume.sectors_per_cluster;
    uint32_t sectors = fat_cluster_sector(volume, chain[link]) + per_cluster - sector;
    uint32_t most = wanted / volume.bytes_per_sector;
    while (sectors < most && link + 1 < chain.size() && chain[link + 1] == chain[link] + 1) {
        sectors += per_cluster;
        ++link;
    }
    return std::min(sectors, most);
}

// Reads or writes `count` bytes at `offset` of the file's clusters; returns the bytes
// moved, which stop short where the chain ends. Reads take whole sectors lying one after
// the other in one go, since a file read whole (to hash it) would otherwise cost a call
// per sector.
uint32_t move_bytes(FatFile& file, const std::vector<uint32_t>& chain, uint32_t offset,
                    uint8_t* bytes, uint32_t count, bool writing) {
    FatVolume& volume = file.volume;
    uint32_t cluster_bytes = fat_cluster_bytes(volume);
    std::vector<uint8_t> sector_buffer(volume.bytes_per_sector);
    uint32_t done = 0;
    while (done < count) {
        uint32_t at = offset + done;
        size_t link = at / cluster_bytes;
        if (link >= chain.size()) {
            break;
        }
        uint32_t within = at % cluster_bytes;
        uint32_t sector =
            fat_cluster_sector(volume, chain[link]) + within / volume.bytes_per_sector;
        uint32_t skip = within % volume.bytes_per_sector;
        uint32_t piece = std::min(count - done, volume.bytes_per_sector - skip);
        if (writing) {
            if (piece < volume.bytes_per_sector) {
                fat_read_sectors(volume, sector, 1, sector_buffer.data());
            }
            std::memcpy(sector_buffer.data() + skip, bytes + done, piece);
            fat_write_sectors(volume, sector, 1, sector_buffer.data());
        } else if (uint32_t run =
                       skip == 0 ? contiguous_sectors(volume, chain, link, sector, count - done)
                                 : 0;
                   run > 1) {
            fat_read_data_sectors(volume, sector, run, bytes + done);
            piece = run * volume.bytes_per_sector;
        } else {
            fat_read_data_sectors(volume, sector, 1, sector_buffer.data());
            std::memcpy(bytes + done, sector_buffer.data() + skip, piece);
        }
        done += piece;
    }
    return done;
}

// Cuts the file to `length` bytes and frees the clusters beyond it.
void truncate_to(FatFile& file, uint32_t length) {
    FatVolume& volume = file.volume;
    std::vector<uint32_t> chain = fat_chain(volume, file.first_cluster);
    uint32_t cluster_bytes = fat_cluster_bytes(volume);
    size_t keep = (uint64_t{length} + cluster_bytes - 1) / cluster_bytes;
    if (keep < chain.size()) {
        fat_free_chain(volume, chain[keep]);
        if (keep == 0) {
            file.first_cluster = 0;
        } else {
            fat_set(volume, chain[keep - 1], fat_end_of_chain(volume));
        }
    }
    file.size = length;
}

void store_file_entry(FatFile& file) {
    uint8_t* entry = file_entry(file);
    store_16(entry + DIR_FstClusLO, static_cast<uint16_t>(file.first_cluster));
    store_16(entry + DIR_FstClusHI, 0);
    store_32(entry + DIR_FileSize, file.size);
    entry[DIR_Attr] |= ATTR_ARCHIVE;
    stamp_entry(entry, false);
    fat_window_changed(file.volume);
    fat_sync(file.volume);
}

// Writes bytes at `offset`, growing the file; returns how many fit on the volume.
uint32_t write_at(FatFile& file, uint32_t offset, const uint8_t* bytes, uint32_t count) {
    uint64_t end = uint64_t{offset} + count;
    if (end > 0xFFFFFFFFu) {
        count = 0xFFFFFFFFu - offset;
    }
    uint32_t old_size = file.size;
    std::vector<uint32_t> chain = clusters_for(file, offset + count);
    fat_sync(file.volume); // the data sectors are written around the window
    uint32_t done = 0;
    try {
        done = move_bytes(file, chain, offset, const_cast<uint8_t*>(bytes), count, true);
    } catch (const DeviceFailed&) {
        // The data did not get there: the clusters taken for it go back, so the chain and
        // the size in the entry still agree.
        truncate_to(file, old_size);
        store_file_entry(file);
        throw;
    }
    file.size = std::max(file.size, offset + done);
    return done;
}

// The entry for `path` that a change of its attributes or name may touch.
DosError find_changeable(FatVolume& volume, const char* path, FatEntryRef& ref) {
    DosError result = fat_find_entry(volume, path, ref);
    if (result != DOS_OK) {
        return result;
    }
    const uint8_t* entry = fat_dir_entry(volume, ref.dir, ref.index);
    return entry[DIR_Name] == '.' ? DOS_ERR_ACCESS_DENIED : DOS_OK;
}

} // namespace

DosError fat_open_file(FatFile& file, const char* path, int mode) {
    FatEntryRef ref;
    DosError result = fat_find_entry(file.volume, path, ref);
    if (result != DOS_OK) {
        return result;
    }
    uint8_t attributes = fat_dir_entry(file.volume, ref.dir, ref.index)[DIR_Attr];
    bool writing = (mode & 3) != OPEN_READ;
    if ((attributes & ATTR_DIRECTORY) || (writing && (attributes & ATTR_READ_ONLY))) {
        return DOS_ERR_ACCESS_DENIED;
    }
    bind_entry(file, ref, writing);
    return DOS_OK;
}

DosError fat_create_file(FatFile& file, const char* path, uint8_t attributes) {
    FatVolume& volume = file.volume;
    FatEntryRef ref;
    uint8_t name[DOS_NAME_BYTES];
    DosError result = fat_open_parent(volume, path, ref.dir, name);
    if (result != DOS_OK) {
        return result == DOS_ERR_FILE_NOT_FOUND ? DOS_ERR_ACCESS_DENIED : result;
    }
    if (!is_creatable(name)) {
        return DOS_ERR_PATH_NOT_FOUND;
    }
    uint8_t new_attributes = static_cast<uint8_t>((attributes & 0x07) | ATTR_ARCHIVE);
    if (fat_dir_lookup(volume, ref.dir, name, ref.index)) {
        uint8_t* entry = fat_dir_entry(volume, ref.dir, ref.index);
        if (entry[DIR_Attr] & (ATTR_DIRECTORY | ATTR_READ_ONLY)) {
            return DOS_ERR_ACCESS_DENIED;
        }
        entry[DIR_Attr] = new_attributes;
        fat_window_changed(volume);
        bind_entry(file, ref, true);
        truncate_to(file, 0);
    } else {
        result = fat_dir_free_slot(volume, ref.dir, ref.index);
        if (result != DOS_OK) {
            return result;
        }
        uint8_t* entry = fat_dir_entry(volume, ref.dir, ref.index);
        std::memset(entry, 0, DIR_ENTRY_SIZE);
        std::memcpy(entry + DIR_Name, name, DOS_NAME_BYTES);
        if (entry[DIR_Name] == DIR_DELETED_MARK) {
            entry[DIR_Name] = 0x05;
        }
        entry[DIR_Attr] = new_attributes;
        stamp_entry(entry, true);
        fat_window_changed(volume);
        bind_entry(file, ref, true);
    }
    store_file_entry(file);
    return DOS_OK;
}

DosError fat_read_file(FatFile& file, void* buffer, uint32_t count, uint32_t& done) {
    done = 0;
    if (file.position >= file.size) {
        return DOS_OK;
    }
    count = std::min(count, file.size - file.position);
    if (!file.chain_known) {
        file.chain = fat_chain(file.volume, file.first_cluster);
        file.chain_known = true;
    }
    done = move_bytes(file, file.chain, file.position, static_cast<uint8_t*>(buffer), count, false);
    file.position += done;
    return DOS_OK;
}

DosError fat_write_file(FatFile& file, const void* buffer, uint32_t count, uint32_t& done) {
    done = 0;
    if (!file.writable) {
        return DOS_ERR_ACCESS_DENIED;
    }
    file.chain_known = false; // the write may grow or cut the chain
    if (count == 0) {
        if (file.position < file.size) {
            truncate_to(file, file.position);
        }
    }
    if (file.position > file.size) {
        std::vector<uint8_t> gap(file.position - file.size, 0);
        uint32_t gap_start = file.size;
        if (write_at(file, gap_start, gap.data(), static_cast<uint32_t>(gap.size())) < gap.size()) {
            store_file_entry(file);
            return DOS_OK; // the volume is full
        }
    }
    done = write_at(file, file.position, static_cast<const uint8_t*>(buffer), count);
    file.position += done;
    store_file_entry(file);
    return DOS_OK;
}

bool fat_file_runs(FatVolume& volume, uint32_t first_cluster, uint32_t size, FileRuns& file) {
    file.size = size;
    file.runs.clear();
    if (size == 0) {
        return true;
    }
    uint32_t sector_bytes = volume.bytes_per_sector;
    uint32_t cluster_bytes = fat_cluster_bytes(volume);
    uint64_t left = (uint64_t{size} + sector_bytes - 1) / sector_bytes * sector_bytes;
    for (uint32_t cluster : fat_chain(volume, first_cluster)) {
        if (left == 0) {
            break;
        }
        uint64_t offset = uint64_t{fat_cluster_sector(volume, cluster)} * sector_bytes;
        auto length = static_cast<uint32_t>(std::min<uint64_t>(cluster_bytes, left));
        left -= length;
        if (!file.runs.empty() && file.runs.back().offset + file.runs.back().length == offset) {
            file.runs.back().length += length;
        } else {
            file.runs.push_back({offset, length});
        }
    }
    return left == 0;
}

DosError fat_delete_file(FatVolume& volume, const char* path) {
    FatEntryRef ref;
    DosError result = find_changeable(volume, path, ref);
    if (result != DOS_OK) {
        return result;
    }
    const uint8_t* entry = fat_dir_entry(volume, ref.dir, ref.index);
    if (entry[DIR_Attr] & (ATTR_DIRECTORY | ATTR_READ_ONLY)) {
        return DOS_ERR_ACCESS_DENIED;
    }
    uint32_t first = fat_entry_cluster(entry);
    fat_dir_delete(volume, ref.dir, ref.index);
    fat_free_chain(volume, first);
    fat_sync(volume);
    return DOS_OK;
}

DosError fat_rename_file(FatVolume& volume, const char* from, const char* to) {
    FatEntryRef source;
    DosError result = find_changeable(volume, from, source);
    if (result != DOS_OK) {
        return result;
    }
    FatEntryRef target;
    uint8_t name[DOS_NAME_BYTES];
    result = fat_open_parent(volume, to, target.dir, name);
    if (result != DOS_OK) {
        return result == DOS_ERR_FILE_NOT_FOUND ? DOS_ERR_ACCESS_DENIED : result;
    }
    if (!is_creatable(name) || fat_dir_lookup(volume, target.dir, name, target.index)) {
        return DOS_ERR_ACCESS_DENIED;
    }
    uint8_t entry[DIR_ENTRY_SIZE];
    std::memcpy(entry, fat_dir_entry(volume, source.dir, source.index), DIR_ENTRY_SIZE);
    bool same_dir = source.dir.cluster == target.dir.cluster;
    if (!same_dir && (entry[DIR_Attr] & ATTR_DIRECTORY)) {
        return DOS_ERR_ACCESS_DENIED; // a directory's ".." would point to its old parent
    }
    if (same_dir) {
        fat_dir_delete(volume, source.dir, source.index); // frees the slot, drops the long name
    }
    result = fat_dir_free_slot(volume, target.dir, target.index);
    if (result != DOS_OK) {
        return result;
    }
    std::memcpy(entry + DIR_Name, name, DOS_NAME_BYTES);
    entry[DIR_NTRes] = 0; // the lower-case flags belonged to the old name
    std::memcpy(fat_dir_entry(volume, target.dir, target.index), entry, DIR_ENTRY_SIZE);
    fat_window_changed(volume);
    if (!same_dir) {
        fat_dir_delete(volume, source.dir, source.index);
    }
    fat_sync(volume);
    return DOS_OK;
}

DosError fat_get_attributes(FatVolume& volume, const char* path, uint8_t& attributes) {
    FatEntryRef ref;
    DosError result = fat_find_entry(volume, path, ref);
    if (result == DOS_OK) {
        attributes = fat_dir_entry(volume, ref.dir, ref.index)[DIR_Attr];
    }
    return result;
}

DosError fat_get_long_name(FatVolume& volume, const char* path, std::string& long_name) {
    FatEntryRef ref;
    DosError result = fat_find_entry(volume, path, ref);
    if (result == DOS_OK) {
        long_name = fat_long_name(volume, ref.dir, ref.index);
    }
    return result;
}

DosError fat_set_attributes(FatVolume& volume, const char* path, uint8_t attributes) {
    FatEntryRef ref;
    DosError result = find_changeable(volume, path, ref);
    if (result != DOS_OK) {
        return result;
    }
    if (attributes & (ATTR_VOLUME | ATTR_DIRECTORY)) {
        return DOS_ERR_ACCESS_DENIED;
    }
    uint8_t* entry = fat_dir_entry(volume, ref.dir, ref.index);
    entry[DIR_Attr] =
        static_cast<uint8_t>((entry[DIR_Attr] & ATTR_DIRECTORY) | (attributes & 0x27));
    fat_window_changed(volume);
    fat_sync(volume);
    return DOS_OK;
}
