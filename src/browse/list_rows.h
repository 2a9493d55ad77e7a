// What a list needs to know about the rows it shows, one specialisation of ListRowTraits
// beside each row type:
//   NORMAL, CURSOR         the attributes of a row and of the cursor row
//   SEARCH_BACK_TO_START   whether backward searches may pass the first match of the
//                          opening load (only for a file small enough to search whole)
//   load, draw, draw_blank filling the row buffer, drawing a row, drawing an empty row
//   EMPTY_MESSAGE          what the list says when a reload leaves nothing to show
// Every row type also carries the `record_index` of the record it shows.
#pragma once

template <typename Row>
struct ListRowTraits;

// The result of filling a row buffer: `abandoned` when a disk error cut the pass short,
// in which case the buffer may hold a mix of old and new rows.
struct ListLoad {
    int count;
    bool abandoned;
};
