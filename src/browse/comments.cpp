#include "browse/comments.h"

#include "catalog/records.h"
#include "tui/line_editor.h"

namespace {

const char* const COMMENT_PROMPT = " Enter comment ";

template <typename Shown>
ShownChange set_comment(const Shown& shown, uint32_t offset, const char* text, int field_size) {
    char field[DISK_COMMENT_SIZE > FILE_COMMENT_SIZE ? DISK_COMMENT_SIZE : FILE_COMMENT_SIZE];
    copy_text_field(field, text, field_size);
    return rewrite_shown_record(shown, offset, reinterpret_cast<const uint8_t*>(field),
                                static_cast<uint32_t>(field_size));
}

// Edits `comment` (a field of `field_size` bytes) and stores it through `store`; an edit left
// with Esc counts as failed.
template <typename Shown>
ShownChange edit_comment(char* comment, int field_size, const Shown& shown,
                         ShownChange (*store)(const Shown&, const char*)) {
    const auto max_len = static_cast<int16_t>(field_size - 1);
    char text[MAX_EDIT_LEN + 1];
    copy_text_field(text, comment, field_size);
    if (!edit_line(text, max_len, COMMENT_PROMPT, true)) {
        return ShownChange::FAILED;
    }
    ShownChange change = store(shown, text);
    if (change == ShownChange::WRITTEN) {
        copy_text_field(comment, text, field_size);
    }
    return change;
}

} // namespace

ShownChange set_disk_comment(const ShownDisk& shown, const char* text) {
    return set_comment(shown, DISK_COMMENT, text, DISK_COMMENT_SIZE);
}

ShownChange set_file_comment(const ShownFile& shown, const char* text) {
    return set_comment(shown, FILE_COMMENT, text, FILE_COMMENT_SIZE);
}

ShownChange edit_disk_comment(DiskListEntry& entry) {
    return edit_comment(entry.comment, DISK_COMMENT_SIZE, shown_record(entry), set_disk_comment);
}

ShownChange edit_file_comment(FileListEntry& entry) {
    return edit_comment(entry.comment, FILE_COMMENT_SIZE, shown_record(entry), set_file_comment);
}
