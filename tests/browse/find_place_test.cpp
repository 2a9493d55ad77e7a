// Find place: proposals from the free space the catalogue records.
#include "browse/find_place.h"

#include "browse/browse_session.h"
#include "tui/screen.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// One catalogue record of a case. The ID also makes up the comment, so each proposal can be
// checked against its own disk.
struct Disk {
    const char* id;
    uint32_t free_bytes;
    uint16_t deleted;
};

// One run of the search: what the catalogue holds, what is typed, which disks are proposed in
// which order, and how it ends.
struct FindPlaceCase {
    const char* title;
    std::vector<Disk> disks;
    const char* typed;
    std::vector<const char*> proposals; // answered Next, the last one as `last_answer`
    Key last_answer;
    const char* closing; // the message after the last proposal, "" for none
};

// The session is already a test fixture, so only the parameter interface is added to it; a second
// fixture base would clash.
struct FindPlaceTest : BrowseSession, ::testing::WithParamInterface<FindPlaceCase> {
    // The proposal window's lines: the ID and free space on row 7, the comment on row 8.
    static void expect_proposal(const Disk& disk) {
        then([disk] {
            // Cut from column 12, so character 0 is the window's left frame. The texts below are
            // therefore looked for from position 1 on.
            std::string top = row_text(7, 12, 58);
            char free_text[16];
            // Six characters of text and nine of number make 15, which fills the buffer with its
            // closing zero. The 2415919104 of the largest case has ten digits; there the first 15
            // characters are compared on both sides.
            std::snprintf(free_text, sizeof free_text, "Free :%9u", disk.free_bytes);
            EXPECT_EQ(row_picture(7, 12, 1), "║");
            EXPECT_EQ(top.substr(1, 1 + 16 + 1 + std::strlen(disk.id)),
                      std::string(" Suggested disk : ") + disk.id)
                << top;
            EXPECT_EQ(top.substr(41, 15), free_text) << top;
            EXPECT_EQ(row_text(8, 14, static_cast<int>(std::strlen(disk.id)) + 8),
                      std::string("comment ") + disk.id);
            // The question lies over the window, whose double frame shows on either side.
            EXPECT_NE(row_text(11).find("Find next disk ?"), std::string::npos) << row_text(11);
        });
    }
};

TEST_P(FindPlaceTest, ProposesTheTightestDiskThenTheNextLarger) {
    const FindPlaceCase& c = GetParam();
    SCOPED_TRACE(c.title);
    for (const Disk& disk : c.disks) {
        add_disk(disk.id, 1440, disk.free_bytes, (std::string("comment ") + disk.id).c_str(),
                 disk.deleted);
    }
    // Kept before the window opens, to compare with row 7 after it has closed.
    std::string under = row_text(7);
    keys(c.typed);
    key(KEY_ENTER);
    for (size_t i = 0; i < c.proposals.size(); ++i) {
        const Disk* disk = nullptr;
        for (const Disk& d : c.disks) {
            // Proposals name disks by ID, so the IDs within a case must differ. An ID missing from
            // the case stops the test instead of checking nothing.
            if (std::string(d.id) == c.proposals[i]) {
                disk = &d;
            }
        }
        ASSERT_NE(disk, nullptr);
        expect_proposal(*disk);
        // Each proposal but the last is answered with n for Next. The last answer either asks for
        // more and gets the closing message, or ends the search without one.
        key(i + 1 == c.proposals.size() ? c.last_answer : char_key('n'));
    }
    if (*c.closing) {
        expect_dialog(c.closing);
    }
    // The checks and answers queued above all happen inside this call.
    find_place();
    EXPECT_EQ(keys_left(), 0);
    EXPECT_EQ(row_text(7), under) << "the screen under the window is back";
}

// N KB need more than (N + 1) * 1024 bytes free. For 100 that is 103424, so LOW with exactly this
// much is passed over and JUST with one byte more is proposed; "12AB" counts as 12 and puts the
// limit at 13312. The next proposal must have more free space than the last, which is why TWO,
// equal to ONE, never comes. HUGE lies above the largest signed 32-bit number, so a signed
// comparison would take it for a negative amount.
INSTANTIATE_TEST_SUITE_P(
    Examples, FindPlaceTest,
    ::testing::Values(FindPlaceCase{"just over (N + 1) KB",
                                    {{"LOW", 103424, 0}, {"JUST", 103425, 0}, {"BIG", 200000, 0}},
                                    "100",
                                    {"JUST", "BIG"},
                                    char_key('n'),
                                    "There is no more disks !"},
                      FindPlaceCase{"equal free space: the first in record order only",
                                    {{"ONE", 500000, 0}, {"TWO", 500000, 0}},
                                    "1",
                                    {"ONE"},
                                    char_key('n'),
                                    "There is no more disks !"},
                      FindPlaceCase{"12AB is read as 12",
                                    {{"TOO", 13312, 0}, {"FITS", 13313, 0}},
                                    "12AB",
                                    {"FITS"},
                                    char_key('e'),
                                    ""},
                      FindPlaceCase{
                          "AB is no number", {{"ANY", 900000, 0}}, "AB", {}, {}, "Wrong value !"},
                      FindPlaceCase{"deleted records are never proposed",
                                    {{"GONE", 150000, 1}, {"HERE", 300000, 0}},
                                    "100",
                                    {"HERE"},
                                    char_key('n'),
                                    "There is no more disks !"},
                      FindPlaceCase{"Esc in the question ends like End",
                                    {{"A1", 50000, 0}, {"A2", 60000, 0}},
                                    "10",
                                    {"A1"},
                                    KEY_ESC,
                                    ""},
                      FindPlaceCase{"nothing big enough",
                                    {{"SMALL", 4000, 0}},
                                    "9999",
                                    {},
                                    {},
                                    "There is no place on any diskette !"},
                      FindPlaceCase{"two gigabytes free still fits",
                                    {{"HUGE", 0x90000000u, 0}},
                                    "9999",
                                    {"HUGE"},
                                    char_key('n'),
                                    "There is no more disks !"}));

// Disk A1 would have room for a small file, so a proposal could come if an empty entry were read
// as 0. Neither call may show a dialog, and both keys must be used up.
TEST_F(FindPlaceTest, EscOrNothingTypedEndsAtOnce) {
    add_disk("A1", 1440, 50000, "");
    key(KEY_ESC);
    find_place();
    key(KEY_ENTER);
    find_place();
    EXPECT_EQ(keys_left(), 0);
}

} // namespace
