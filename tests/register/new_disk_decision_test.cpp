/*
 * Feeds decide_new_disk a table of its four flags and compares each answer with the expected
 * decision; no image, screen or catalogue takes part.
 */
#include "register/new_disk_decision.h"

#include <gtest/gtest.h>

namespace {

TEST(NewDiskDecision, EveryRowOfTheTable) {
    struct Case {
        bool marker_found;
        bool new_id_registered;
        bool same_id;
        bool old_id_registered;
        NewDiskDecision expected;
    };
    // A registered marker ID outranks a taken new ID: true, true, false, true gives
    // NEW_DISK_OTHER_DISK, and only with the last flag false does the row become
    // NEW_DISK_ASK_OVERWRITE.
    const Case cases[] = {
        {true, true, true, true, NEW_DISK_ALREADY_REGISTERED},
        {true, true, false, true, NEW_DISK_OTHER_DISK},
        {true, true, false, false, NEW_DISK_ASK_OVERWRITE},
        {true, false, false, true, NEW_DISK_OTHER_DISK},
        {true, false, true, true, NEW_DISK_OTHER_DISK},
        {true, false, false, false, NEW_DISK_REGISTER},
        {true, false, true, false, NEW_DISK_REGISTER},
        {false, true, false, false, NEW_DISK_ASK_OVERWRITE},
        {false, false, false, false, NEW_DISK_REGISTER},
        // Without a marker the other two flags mean nothing.
        {false, true, true, true, NEW_DISK_ASK_OVERWRITE},
        {false, false, true, true, NEW_DISK_REGISTER},
    };
    for (const Case& c : cases) {
        // The flags are printed in argument order, which identifies the failing row.
        EXPECT_EQ(
            decide_new_disk(c.marker_found, c.new_id_registered, c.same_id, c.old_id_registered),
            c.expected)
            << c.marker_found << c.new_id_registered << c.same_id << c.old_id_registered;
    }
}

} // namespace
