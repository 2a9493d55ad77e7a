/*
 * Lets the user edit a row's comment and stores it in the matching disk or file record. Both edit
 * functions pass their row's record_index and setter to one shared routine, and both setters meet
 * in set_comment, which hands on just the comment field's offset and size.
 */
#include "browse/comments.h"

#include "browse/record_edit.h"
#include "catalog/data_paths.h"
#include "catalog/records.h"
#include "tui/line_editor.h"

namespace {

const char* const COMMENT_PROMPT = " Enter comment ";

bool set_comment(const char* path, uint32_t record_size, uint32_t record_number, uint32_t offset,
                 const char* text, int field_size) {
    // Sized for the longer of the two comment fields, so one buffer serves both record kinds;
    // field_size must not exceed it.
    char field[DISK_COMMENT_SIZE > FILE_COMMENT_SIZE ? DISK_COMMENT_SIZE : FILE_COMMENT_SIZE];
    copy_text_field(field, text, field_size);
    // field_size bytes are written however short the text is, so no tail of a longer old comment
    // stays in the record.
    return rewrite_record_part(path, record_size, record_number, offset,
                               reinterpret_cast<const uint8_t*>(field),
                               static_cast<uint32_t>(field_size));
}

// Edits `comment` (a field of `field_size` bytes) and stores it through `store`.
void edit_comment(char* comment, int field_size, uint32_t record_number,
                  bool (*store)(uint32_t, const char*)) {
    // One byte is kept for the NUL: a 55-byte field takes 54 characters.
    const auto max_len = static_cast<int16_t>(field_size - 1);
    char text[MAX_EDIT_LEN + 1];
    copy_text_field(text, comment, field_size);
    if (!edit_line(text, max_len, COMMENT_PROMPT, true)) {
        return;
    }
    if (store(record_number, text)) {
        copy_text_field(comment, text, field_size);
    }
}

} // namespace

bool set_disk_comment(uint32_t record_number, const char* text) {
    return set_comment(data_paths.disks.c_str(), DISK_RECORD_SIZE, record_number, DISK_COMMENT,
                       text, DISK_COMMENT_SIZE);
}

bool set_file_comment(uint32_t record_number, const char* text) {
    return set_comment(data_paths.files.c_str(), FILE_RECORD_SIZE, record_number, FILE_COMMENT,
                       text, FILE_COMMENT_SIZE);
}

void edit_disk_comment(DiskListEntry& entry) {
    edit_comment(entry.comment, DISK_COMMENT_SIZE, static_cast<uint32_t>(entry.record_index),
                 set_disk_comment);
}

void edit_file_comment(FileListEntry& entry) {
    edit_comment(entry.comment, FILE_COMMENT_SIZE, static_cast<uint32_t>(entry.record_index),
                 set_file_comment);
}
