#include "progmenu/program_file.h"

#include "catalog/catalogue_lock.h"
#include "catalog/data_paths.h"
#include "catalog/shown_records.h"
#include "platform/disk/dos/dos_file.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"

#include <cstring>

namespace {

// Record layout: offset 0 the deleted word, 2 the description, 35 the command.
constexpr int OFFSET_DELETED = 0;
constexpr int OFFSET_DESCRIPTION = 2;
constexpr int OFFSET_COMMAND = 35;
constexpr int DELETED_FLAG_SIZE = 2;
constexpr uint8_t DELETED_MARK = 1;
// A record's size as a file offset, which may go backwards.
constexpr int32_t RECORD_OFFSET_STEP = PROGRAM_RECORD_SIZE;

using Record = uint8_t[PROGRAM_RECORD_SIZE];

bool is_deleted(const Record record) {
    return record[OFFSET_DELETED] != 0 || record[OFFSET_DELETED + 1] != 0;
}

// Copies a NUL-terminated field of at most size - 1 characters; the stored NUL ends it,
// and a field without one is cut at its end.
void read_field(const uint8_t* field, int size, char* out) {
    int length = 0;
    while (length < size - 1 && field[length] != 0) {
        out[length] = static_cast<char>(field[length]);
        ++length;
    }
    out[length] = 0;
}

// The text, cut to max_length characters, into a zero-filled field.
void write_field(const char* text, size_t max_length, uint8_t* field) {
    std::memcpy(field, text, strnlen(text, max_length));
}

void encode(const char* description, const char* command, Record record) {
    std::memset(record, 0, PROGRAM_RECORD_SIZE);
    write_field(description, PROGRAM_DESCRIPTION_MAX, record + OFFSET_DESCRIPTION);
    write_field(command, PROGRAM_COMMAND_MAX, record + OFFSET_COMMAND);
}

// Reads one record; false at the clean end of the file, a partial record is a disk error.
bool read_record(DosFile& file, Record record) {
    uint32_t got = dos_file_read(file, record, PROGRAM_RECORD_SIZE);
    if (got != 0 && got != PROGRAM_RECORD_SIZE) {
        report_disk_error();
    }
    return got == PROGRAM_RECORD_SIZE;
}

// Writes the record at `offset`. A write that fails puts back what was there, the old bytes
// of the slot or the old end of the file, so the file never holds half a record.
void write_record_whole(DosFile& file, uint32_t offset, const Record record,
                        const uint8_t* old_bytes) {
    dos_file_seek(file, static_cast<int32_t>(offset), SEEK_FROM_START);
    uint32_t done = 0;
    DosError result = dos_write(file.handle, record, PROGRAM_RECORD_SIZE, done);
    if (result == DOS_OK && done == PROGRAM_RECORD_SIZE) {
        return;
    }
    uint32_t position = 0;
    uint32_t put = 0;
    if (dos_seek(file.handle, static_cast<int32_t>(offset), SEEK_FROM_START, position) == DOS_OK) {
        dos_write(file.handle, old_bytes, old_bytes ? PROGRAM_RECORD_SIZE : 0, put);
    }
    report_disk_error(disk_error_at(file.path, DiskAction::WRITE, result, DISK_ERROR_SHORT_WRITE));
}

void seek_record(DosFile& file, int16_t record_index) {
    dos_file_seek(file, static_cast<int32_t>(record_index) * RECORD_OFFSET_STEP, SEEK_FROM_START);
}

// Reads the record at the shown item's place into `record`: CatalogueChanged when it is
// deleted or holds other texts now, a disk error when no whole record lies there.
void read_shown(DosFile& file, const ProgramItem& shown, Record record) {
    seek_record(file, shown.record_index);
    if (!read_record(file, record)) {
        report_disk_error(); // the item names a slot past the end of the file
    }
    ProgramItem now{};
    read_field(record + OFFSET_DESCRIPTION, PROGRAM_DESCRIPTION_SIZE, now.description);
    read_field(record + OFFSET_COMMAND, PROGRAM_COMMAND_SIZE, now.command);
    if (is_deleted(record) || !same_program(now, shown)) {
        throw CatalogueChanged{};
    }
}

} // namespace

int16_t load_program_list(ProgramItem* list, int16_t capacity) {
    int16_t count = 0;
    bool read = run_disk_operation([&] {
        CatalogueReadLock reading;
        DosFile file;
        dos_file_open(file, data_paths.progs.c_str(), OPEN_READ);
        Record record;
        for (int16_t index = 0; count < capacity && read_record(file, record); ++index) {
            if (is_deleted(record)) {
                continue;
            }
            ProgramItem& item = list[count++];
            read_field(record + OFFSET_DESCRIPTION, PROGRAM_DESCRIPTION_SIZE, item.description);
            read_field(record + OFFSET_COMMAND, PROGRAM_COMMAND_SIZE, item.command);
            item.record_index = index;
        }
        dos_file_close(file);
    });
    return read ? count : int16_t{0};
}

void append_program(const char* description, const char* command) {
    run_disk_operation([&] {
        CatalogueChangeLock changing;
        DosFile file;
        dos_file_open(file, data_paths.progs.c_str(), OPEN_READ_WRITE);
        Record old;
        uint32_t offset = 0;
        bool slot_found = false;
        while (!slot_found && read_record(file, old)) {
            slot_found = is_deleted(old);
            offset += slot_found ? 0 : PROGRAM_RECORD_SIZE;
        }
        Record record;
        encode(description, command, record);
        write_record_whole(file, offset, record, slot_found ? old : nullptr);
        dos_file_close(file);
    });
}

ShownChange update_program(const ProgramItem& shown, const ProgramItem& changed) {
    return run_refusable_change<CatalogueChanged>([&] {
        CatalogueChangeLock change;
        DosFile file;
        dos_file_open(file, data_paths.progs.c_str(), OPEN_READ_WRITE);
        Record old;
        read_shown(file, shown, old);
        Record record;
        encode(changed.description, changed.command, record);
        write_record_whole(file, static_cast<uint32_t>(shown.record_index) * PROGRAM_RECORD_SIZE,
                           record, old);
        dos_file_close(file);
    });
}

ShownChange delete_program(const ProgramItem& shown) {
    return run_refusable_change<CatalogueChanged>([&] {
        CatalogueChangeLock change;
        DosFile file;
        dos_file_open(file, data_paths.progs.c_str(), OPEN_READ_WRITE);
        Record old;
        read_shown(file, shown, old);
        seek_record(file, shown.record_index);
        // Only the flag matters; the rest of the record stays as it was.
        const uint8_t flag[DELETED_FLAG_SIZE] = {DELETED_MARK, 0};
        dos_file_write(file, flag, DELETED_FLAG_SIZE);
        dos_file_close(file);
    });
}

bool same_program(const ProgramItem& a, const ProgramItem& b) {
    return std::strcmp(a.description, b.description) == 0 && std::strcmp(a.command, b.command) == 0;
}
