#include "progmenu/program_file.h"

#include "frame/disk_error.h"
#include "frame/dos_file.h"
#include "frame/program.h"
#include "platform/dos_files.h"
#include "tui/dialogs.h"

#include <cstring>

namespace {

// Record layout: offset 0 the deleted word, 2 the description, 35 the command.
constexpr int OFFSET_DELETED = 0;
constexpr int OFFSET_DESCRIPTION = 2;
constexpr int OFFSET_COMMAND = 35;
constexpr int DELETED_FLAG_SIZE = 2;
constexpr uint8_t DELETED_MARK = 1;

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

// Shows WAIT for the lifetime of a file operation.
struct BusyStatus {
    BusyStatus() { set_status(1); }
    ~BusyStatus() { set_status(0); }
    BusyStatus(const BusyStatus&) = delete;
    BusyStatus& operator=(const BusyStatus&) = delete;
};

// Reads one record; false at the clean end of the file, a partial record is a disk error.
bool read_record(DosFile& file, Record record) {
    uint32_t got = dos_file_read(file, record, PROGRAM_RECORD_SIZE);
    if (got != 0 && got != PROGRAM_RECORD_SIZE) {
        report_disk_error();
    }
    return got == PROGRAM_RECORD_SIZE;
}

void seek_record(DosFile& file, int16_t record_index) {
    dos_file_seek(file, static_cast<int32_t>(record_index) * PROGRAM_RECORD_SIZE, SEEK_FROM_START);
}

} // namespace

int16_t load_program_list(ProgramItem* list, int16_t capacity) {
    BusyStatus busy;
    int16_t count = 0;
    try {
        DiskRecoveryPoint armed;
        DosFile file;
        dos_file_open(file, progs_path, OPEN_READ);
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
    } catch (const DiskOperationAbandoned&) {
        return 0;
    }
    return count;
}

void append_program(const char* description, const char* command) {
    BusyStatus busy;
    try {
        DiskRecoveryPoint armed;
        DosFile file;
        dos_file_open(file, progs_path, OPEN_READ_WRITE);
        Record record;
        while (read_record(file, record)) {
            if (is_deleted(record)) {
                dos_file_seek(file, -PROGRAM_RECORD_SIZE, SEEK_FROM_CURRENT);
                break;
            }
        }
        encode(description, command, record);
        dos_file_write(file, record, PROGRAM_RECORD_SIZE);
        dos_file_close(file);
    } catch (const DiskOperationAbandoned&) {
    }
}

void update_program(const ProgramItem& item) {
    BusyStatus busy;
    try {
        DiskRecoveryPoint armed;
        DosFile file;
        dos_file_open(file, progs_path, OPEN_READ_WRITE);
        seek_record(file, item.record_index);
        Record record;
        encode(item.description, item.command, record);
        dos_file_write(file, record, PROGRAM_RECORD_SIZE);
        dos_file_close(file);
    } catch (const DiskOperationAbandoned&) {
    }
}

void delete_program(int16_t record_index) {
    BusyStatus busy;
    try {
        DiskRecoveryPoint armed;
        DosFile file;
        dos_file_open(file, progs_path, OPEN_READ_WRITE);
        seek_record(file, record_index);
        // Only the flag matters; the rest of the record stays as it was.
        const uint8_t flag[DELETED_FLAG_SIZE] = {DELETED_MARK, 0};
        dos_file_write(file, flag, DELETED_FLAG_SIZE);
        dos_file_close(file);
    } catch (const DiskOperationAbandoned&) {
    }
}
