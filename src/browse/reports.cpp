#include "browse/reports.h"

#include "browse/ordered_lines.h"
#include "browse/report_lines.h"
#include "catalog/data_paths.h"
#include "catalog/records.h"
#include "platform/base/byte_words.h"
#include "platform/disk/dos/dos_file.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/host/printer.h"
#include "platform/terminal/polish_letters.h"
#include "settings/settings.h"
#include "tui/dialogs.h"
#include "tui/disk_operation.h"
#include "tui/line_editor.h"
#include "tui/screen.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int16_t FILE_NAME_LIMIT = 64;
// Longer names do not fit the message line beside their text.
constexpr size_t NAME_SHOWN_LIMIT = 57;
// A report of a large catalogue runs to tens of megabytes: few large writes.
constexpr uint32_t OUTPUT_BUFFER_SIZE = 262144;

constexpr int FIRST_HIGH_BYTE = 0x80;

// True when the code page table changes a byte from `first` to before `end`.
bool changes_bytes(const uint8_t* table, int first, int end) {
    for (int byte = first; byte < end; ++byte) {
        if (table[byte] != byte) {
            return true;
        }
    }
    return false;
}

// Report lines are put together straight in this buffer and go out in large writes; a
// list file of a big catalogue would otherwise cost one system call per line.
struct ReportOutput {
    int handle;
    const uint8_t* printer_table;
    bool translating;     // false when the printer's code page is the internal one
    bool only_high_bytes; // true when it changes bytes from 0x80 alone
    uint32_t length = 0;
    // Every byte is written before it is sent, so the buffer is not cleared first.
    std::unique_ptr<char[]> storage = std::make_unique_for_overwrite<char[]>(OUTPUT_BUFFER_SIZE);
    char* buffer = storage.get();

    explicit ReportOutput(int target)
        : handle(target), printer_table(output_table(settings.print_code_page)),
          translating(changes_bytes(printer_table, 0, 256)),
          only_high_bytes(!changes_bytes(printer_table, 0, FIRST_HIGH_BYTE)) {}
    ReportOutput(const ReportOutput&) = delete;
    ReportOutput& operator=(const ReportOutput&) = delete;
    // A list file is closed on every way out; the printer handle stays open.
    ~ReportOutput() {
        if (handle != PRINTER_HANDLE) {
            dos_close(handle);
        }
    }
};

void send_text(const ReportOutput& out, const char* text, uint32_t length) {
    if (out.handle == PRINTER_HANDLE) {
        if (!printer_write(text, length)) {
            abandon_disk_operation(); // the caller tells that the printer is not ready
        }
    } else {
        uint32_t done = 0;
        DosError result = dos_write(out.handle, text, length, done);
        if (result != DOS_OK || done != length) {
            report_disk_error(disk_error_at("", DiskAction::WRITE, result, DISK_ERROR_SHORT_WRITE));
        }
    }
}

void flush_output(ReportOutput& out) {
    if (out.length == 0) {
        return;
    }
    send_text(out, out.buffer, out.length);
    out.length = 0;
}

// Room for the next line, at the end of what the buffer holds.
char* line_room(ReportOutput& out) {
    if (out.length + REPORT_LINE_SIZE > OUTPUT_BUFFER_SIZE) {
        flush_output(out);
    }
    return out.buffer + out.length;
}

// Where only bytes from 0x80 change, as in every code page of the program, a line without
// any (most lines) stays as it is. They are looked for eight at a time, the last eight
// overlapping the ones before.
bool has_high_bytes(const char* line, int length) {
    if (length < WORD_BYTES) {
        uint8_t high = 0;
        for (int i = 0; i < length; ++i) {
            high |= static_cast<uint8_t>(line[i]);
        }
        return (high & 0x80u) != 0;
    }
    uint64_t high = load_word(line + length - WORD_BYTES);
    for (int i = 0; i + WORD_BYTES <= length; i += WORD_BYTES) {
        high |= load_word(line + i);
    }
    return (high & WORD_HIGH_BITS) != 0;
}

void translate_for_printer(const ReportOutput& out, char* line, int length) {
    if (!out.translating || (out.only_high_bytes && !has_high_bytes(line, length))) {
        return;
    }
    for (int i = 0; i < length; ++i) {
        line[i] = static_cast<char>(out.printer_table[static_cast<uint8_t>(line[i])]);
    }
}

constexpr char CONTROL_STAND_IN = '_';
constexpr int LINE_END_BYTES = 2;
constexpr uint8_t FIRST_PRINTABLE = 0x20;
constexpr uint8_t DELETE_BYTE = 0x7F;
constexpr uint8_t FIRST_C1 = 0x80;
constexpr uint8_t LAST_C1 = 0x9F;

// A byte that a terminal or a printer would take as a control, not a character: C0, DEL,
// and C1 unless it is a Polish letter, which the code page translation turns into its own.
bool is_control_byte(uint8_t byte) {
    bool polish = byte >= FIRST_C1 && byte < FIRST_C1 + POLISH_LETTER_COUNT;
    return byte < FIRST_PRINTABLE || byte == DELETE_BYTE ||
           (byte >= FIRST_C1 && byte <= LAST_C1 && !polish);
}

// Names and comments come from diskettes and users: before a record's line goes out, its
// control bytes become a visible stand-in (the record itself stays as it is).
void replace_control_bytes(char* line, int length) {
    for (int i = 0; i < length - LINE_END_BYTES; ++i) {
        if (is_control_byte(static_cast<uint8_t>(line[i]))) {
            line[i] = CONTROL_STAND_IN;
        }
    }
}

// Takes the line just put together at line_room.
void put_line(ReportOutput& out, int length, bool translate) {
    if (translate) {
        translate_for_printer(out, out.buffer + out.length, length);
    }
    out.length += static_cast<uint32_t>(length);
}

// A record's line, just put together at line_room.
void put_record_line(ReportOutput& out, int length) {
    replace_control_bytes(out.buffer + out.length, length);
    put_line(out, length, true);
}

// A file record's line as the report prints it, wherever it is made.
int file_record_line(const ReportOutput& out, const uint8_t* raw, char* line) {
    int length = file_report_line(raw, line);
    replace_control_bytes(line, length);
    translate_for_printer(out, line, length);
    return length;
}

void finish_output(ReportOutput& out) {
    flush_output(out);
    if (out.handle != PRINTER_HANDLE) {
        int handle = out.handle;
        out.handle = PRINTER_HANDLE; // closed here, not again by the destructor
        report_if_failed(dos_close(handle), "", DiskAction::CLOSE);
    }
}

void write_disk_report_body(ReportOutput& out) {
    MatchScan scan;
    ListFilter all = make_disk_filter(DiskListMode::ALL, "");
    open_match_scan(scan, all, 0);
    // The first line and the "=" line go out untranslated.
    put_line(out, disk_report_title(dos_get_date(), line_room(out)), false);
    put_line(out, disk_report_columns(line_room(out)), true);
    put_line(out, report_rule(line_room(out)), false);
    const uint8_t* found[MATCH_BATCH_SIZE];
    DiskRecord record;
    while (uint32_t count = next_matches(scan, found)) {
        for (uint32_t i = 0; i < count; ++i) {
            decode_disk_record(found[i], record);
            put_record_line(out, disk_report_line(record, line_room(out)));
        }
    }
    finish_output(out);
    record_file_close(scan.file);
}

void write_file_report_body(ReportOutput& out, FileListMode mode, const char* key) {
    ListFilter filter = make_file_filter(mode, key);
    DosFile file;
    dos_file_open(file, data_paths.files.c_str(), OPEN_READ);
    put_line(out, file_report_title(dos_get_date(), mode, filter.key.text, line_room(out)), false);
    put_line(out, file_report_columns(line_room(out)), true);
    put_line(out, report_rule(line_room(out)), false);
    flush_output(out);
    // Many thousands of lines: they are made on several threads.
    OrderedLines lines(
        FILE_RECORD_SIZE, REPORT_LINE_SIZE,
        [&](const uint8_t* raw, uint32_t, char* line) {
            return record_matches(filter, raw) ? file_record_line(out, raw, line) : 0;
        },
        [&out](const char* text, uint32_t length) { send_text(out, text, length); });
    ordered_lines_from_file(lines, file);
    dos_file_close(file);
    finish_output(out);
}

// Asks for the list file name, offering `name`; false on Esc.
bool ask_list_file_name(char* name) {
    return edit_line(name, FILE_NAME_LIMIT, " Enter filename ", true);
}

// Creates the list file, or tells why not: "Cannot open " or "Cannot create " with the
// name. Returns the handle, or -1. A drive the user gave up (not ready, write-protected)
// ends only the export: the list it was asked from stays as it was.
int create_list_file(const char* name, const char* failure_text) {
    int handle = -1;
    int result = DOS_ERR_FAIL;
    if (!run_disk_operation([&] { result = dos_create(name, ATTR_ARCHIVE, handle); })) {
        return -1;
    }
    if (result == DOS_OK) {
        return handle;
    }
    if (std::strlen(name) < NAME_SHOWN_LIMIT) {
        message_box(failure_text, name, "");
    } else {
        message_box("Cannot create this file !", "", "");
    }
    return -1;
}

// A job that the command did not take whole counts as a printer that was not ready.
void end_print_job(const char* not_ready_text) {
    bool printed = false;
    {
        BusyIndicator waiting; // the command may take a while to end
        printed = printer_end_job();
    }
    if (!printed) {
        message_box(not_ready_text, "", "");
    }
}

} // namespace

void write_disk_report(int handle) {
    run_disk_operation([&] {
        ReportOutput out(handle);
        write_disk_report_body(out);
    });
}

void write_file_report(int handle, FileListMode mode, const char* key) {
    run_disk_operation([&] {
        ReportOutput out(handle);
        write_file_report_body(out, mode, key);
    });
}

bool printer_ready() {
    return printer_start_job();
}

void print_disk_list() {
    if (ask_pair("Print disk list ?", "", "", ButtonPair::YES_NO) != PairAnswer::FIRST) {
        return;
    }
    if (!printer_ready()) {
        message_box(" Printer is not ready ! ", "", "");
        return;
    }
    write_disk_report(PRINTER_HANDLE);
    end_print_job(" Printer is not ready ! ");
}

void print_file_list(FileListMode mode, const char* key) {
    if (ask_pair("Print this list of files ?", "", "", ButtonPair::YES_NO) != PairAnswer::FIRST) {
        return;
    }
    if (!printer_ready()) {
        message_box("  Printer is not ready !  ", "", "");
        return;
    }
    write_file_report(PRINTER_HANDLE, mode, key);
    end_print_job("  Printer is not ready !  ");
}

void export_disk_list() {
    char name[FILE_NAME_LIMIT + 1] = "disks.lst";
    if (!ask_list_file_name(name)) {
        return;
    }
    int handle = create_list_file(name, "Cannot open ");
    if (handle >= 0) {
        write_disk_report(handle);
    }
}

void export_file_list(FileListMode mode, const char* key) {
    char name[FILE_NAME_LIMIT + 1];
    default_list_file_name(mode, key, name);
    if (!ask_list_file_name(name)) {
        return;
    }
    int handle = create_list_file(name, "Cannot create ");
    if (handle >= 0) {
        write_file_report(handle, mode, key);
    }
}

void default_list_file_name(FileListMode mode, const char* key, std::span<char> out) {
    switch (mode) {
    case FileListMode::OF_DISK:
        std::snprintf(out.data(), out.size(), "disk%.4s.lst", key);
        break;
    case FileListMode::BY_PATTERN:
        std::snprintf(out.data(), out.size(), "search.lst");
        break;
    case FileListMode::BY_KEYWORD:
        std::snprintf(out.data(), out.size(), "%.8s.lst", key);
        break;
    default:
        std::snprintf(out.data(), out.size(), "all.lst");
        break;
    }
}
