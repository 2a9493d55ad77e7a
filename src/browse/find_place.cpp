#include "browse/find_place.h"

#include "catalog/data_paths.h"
#include "catalog/record_file.h"
#include "catalog/records.h"
#include "platform/base/ascii_text.h"
#include "platform/disk/dos/dos_files.h"
#include "tui/dialogs.h"
#include "tui/disk_operation.h"
#include "tui/line_editor.h"
#include "tui/screen.h"
#include "tui/window.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr int16_t KILOBYTES_MAX_DIGITS = 4;
constexpr int64_t KILOBYTE = 1024;
constexpr int16_t SUGGESTION_LEFT = 12;
constexpr int16_t SUGGESTION_TOP = 5;
constexpr int16_t SUGGESTION_RIGHT = 69;
constexpr int16_t SUGGESTION_BOTTOM = 15;

// margin and record mean something only once found is set.
struct BestDisk {
    bool found = false;
    // Margins are taken in 64 bits: a disk with 2 GB or more free is still a candidate.
    int64_t margin = 0;
    DiskRecord record{};
};

// One pass over the catalogue: the disk whose free space passes offset + required by the
// least, the first in record order among equals.
BestDisk best_disk(int64_t required, int64_t offset) {
    BestDisk best;
    RecordFile file;
    record_file_open(file, data_paths.disks.c_str(), OPEN_READ, DISK_RECORD_SIZE);
    uint8_t raw[DISK_RECORD_SIZE];
    while (record_file_read(file, raw)) {
        DiskRecord record{};
        decode_disk_record(raw, record);
        if (record.deleted != 0) {
            continue;
        }
        // For 100 KB required is 103424, so a disk with 110000 bytes free has margin 6576. With
        // offset 6576 its margin is 0 and fails the test below, while a disk with 120000 free has
        // 10000.
        int64_t margin = int64_t{record.free_bytes} - offset - required;
        if (margin > 0 && (!best.found || margin < best.margin)) {
            best.found = true;
            best.margin = margin;
            best.record = record;
        }
    }
    record_file_close(file);
    return best;
}

} // namespace

void find_place() {
    char typed[KILOBYTES_MAX_DIGITS + 1] = "";
    // A false result or an empty text leaves without a message.
    if (!edit_line(typed, KILOBYTES_MAX_DIGITS, " Enter required disk space (in KB) ", false) ||
        typed[0] == 0) {
        return;
    }
    auto kilobytes = static_cast<int32_t>(leading_number(typed, INT32_MAX));
    if (kilobytes == 0) {
        message_box("Wrong value !", "", "");
        return;
    }
    find_place(kilobytes);
}

void find_place(int32_t kilobytes) {
    const int64_t required = (int64_t{kilobytes} + 1) * KILOBYTE;
    int64_t offset = 0;
    for (;;) {
        BestDisk best;
        if (!run_disk_operation([&] { best = best_disk(required, offset); })) {
            return;
        }
        if (!best.found) {
            message_box(offset == 0 ? "There is no place on any diskette !"
                                    : "There is no more disks !",
                        "", "");
            return;
        }
        if (show_suggestion(best.record.comment, best.record.disk_id, best.record.free_bytes) !=
            PairAnswer::FIRST) {
            return;
        }
        offset += best.margin;
    }
}

PairAnswer show_suggestion(const char* comment, const char* disk_id, uint32_t free_bytes) {
    WindowRect remembered{};
    save_window_rect(remembered);
    set_window(SUGGESTION_LEFT, SUGGESTION_TOP, SUGGESTION_RIGHT, SUGGESTION_BOTTOM);
    uint8_t* under = open_box(' ', ui_attr(UiAttr::DISK_LIST));
    if (!under) {
        message_box("  Not enough memory for this option !", "", "");
        load_window_rect(remembered);
        return PairAnswer::SECOND;
    }
    draw_frame(FRAME_DOUBLE, ui_attr(UiAttr::DISK_LIST));
    goto_xy(2, 2);
    put_text("Suggested disk :", ui_attr(UiAttr::DISK_LIST_TITLES));
    put_text(" ", ui_attr(UiAttr::DISK_LIST));
    put_text(disk_id, ui_attr(UiAttr::DISK_LIST));
    goto_xy(41, 2);
    put_text("Free :", ui_attr(UiAttr::DISK_LIST_CURSOR));
    char free_text[12];
    std::snprintf(free_text, sizeof free_text, "%9lu", static_cast<unsigned long>(free_bytes));
    put_text(free_text, ui_attr(UiAttr::DISK_LIST));
    goto_xy(2, 3);
    put_text(comment, ui_attr(UiAttr::DISK_LIST_CURSOR));
    PairAnswer answer = ask_pair("Find next disk ?", "", "", ButtonPair::NEXT_END);
    close_box(under);
    load_window_rect(remembered);
    return answer;
}
