// Changes made from a list row to the records it shows. Another program may have changed
// the catalogue since the list read it: every change first checks that the slots still
// hold what the row showed, and writes nothing when they do not.
#pragma once

#include "catalog/shown_records.h"
#include "tui/disk_operation.h"

#include <cstdint>
#include <utility>

// Runs work() as one disk operation that a slot no longer holding what the list showed
// ends as catalogue_changed.
template <typename Work>
ShownChange run_shown_change(Work&& work, Busy busy = Busy::SHOWN) {
    return run_refusable_change<CatalogueChanged>(std::forward<Work>(work), busy);
}

// Rewrites `count` bytes at `offset` of the shown record while WAIT shows.
template <typename Shown>
ShownChange rewrite_shown_record(const Shown& shown, uint32_t offset, const uint8_t* bytes,
                                 uint32_t count) {
    return run_shown_change([&] { patch_shown_record(shown, offset, bytes, count); });
}
