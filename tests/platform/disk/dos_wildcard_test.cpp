// DOS wildcard matching over the 8 and 3 parts of a name, and the 8.3 name rules.
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/dos_wildcard.h"

#include <gtest/gtest.h>

namespace {

// Pattern and name go through the same conversion, which is why case does not matter and why an
// overlong part is cut alike on both sides.
bool matches(const char* pattern, const char* name) {
    uint8_t p[DOS_NAME_BYTES];
    uint8_t n[DOS_NAME_BYTES];
    dos_name_to_fcb(pattern, p);
    dos_name_to_fcb(name, n);
    return dos_fcb_matches(p, n);
}

TEST(DosWildcard, MatchesPartByPart) {
    struct Case {
        const char* pattern;
        const char* name;
        bool expected;
    };
    // The two parts are matched separately, so a pattern without an extension, such as VRQ*,
    // refuses VRQ0012.TXT. Letters after a star in the same part are ignored: G*E accepts GXXXX.
    // Question marks may stand for missing letters but do not stretch, so four of them refuse the
    // five letters of GAMES.
    const Case cases[] = {
        {"*.*", "README.TXT", true},
        {"*.*", "VRQ0012", true},
        {"*.*", "..", true},
        {"VRQ*", "VRQ0012", true},
        {"VRQ*", "VRQ0012.TXT", false},
        {"VRQ*", "VRQ", true},
        {"*", "GAME.EXE", false},
        {"*", "GAME", true},
        {"?AME.*", "GAME.EXE", true},
        {"G?ME.E?E", "GAME.EXE", true},
        {"G*E.EXE", "GXXXX.EXE", true},
        {"????.*", "GAMES.EXE", false},
        {"*.T*", "A.TXT", true},
        {"*.T*", "A.DOC", false},
        {"game.exe", "GAME.EXE", true},
        {"LONGNAME1.TXT", "LONGNAME.TXT", true}, // parts longer than 8 or 3 are cut
        {".", "..", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matches(c.pattern, c.name), c.expected) << c.pattern << " / " << c.name;
    }
}

// Converting a name and back gives capitals, and a name without an extension comes back without a
// dot.
TEST(DosWildcard, NamesAndMasks) {
    uint8_t fcb[DOS_NAME_BYTES];
    dos_name_to_fcb("a.b", fcb);
    EXPECT_EQ(dos_fcb_to_name(fcb), "A.B");
    dos_name_to_fcb("NOEXT", fcb);
    EXPECT_EQ(dos_fcb_to_name(fcb), "NOEXT");
    struct NameCase {
        const char* name;
        bool exact_case;
        bool valid;
    };
    // With exact_case set, small letters make a name invalid. Overlong parts are refused here,
    // although the matching above merely cuts them.
    const NameCase names[] = {{"README.TXT", true, true},  {"readme.txt", true, false},
                              {"readme.txt", false, true}, {"LONGNAME9.TXT", false, false},
                              {"A.TEXT", false, false},    {".HIDDEN", false, false},
                              {"A B.TXT", false, false},   {"A+B", false, false},
                              {"NAME.", false, false},     {"~$1-_.@", false, true}};
    for (const auto& c : names) {
        EXPECT_EQ(dos_is_valid_name(c.name, c.exact_case), c.valid) << c.name;
    }
    struct MaskCase {
        uint8_t mask;
        uint8_t attributes;
        bool accepted;
    };
    // Hidden, system, directory and volume bits of a file must all be in the mask: 0x02 accepts a
    // hidden file but not one that is also a system file. Archive and read-only need no bit. A
    // mask of exactly 0x08 is special and refuses ordinary files, while 0x3F takes labels and
    // files alike.
    const MaskCase masks[] = {
        {0x00, ATTR_ARCHIVE | ATTR_READ_ONLY, true},
        {0x00, ATTR_HIDDEN, false},
        {0x02, ATTR_HIDDEN, true},
        {0x02, ATTR_HIDDEN | ATTR_SYSTEM, false},
        {0x27, 0x27, true},
        {0x36, ATTR_DIRECTORY, true},
        {0x36, ATTR_VOLUME, false},
        {0x08, ATTR_ARCHIVE, false},
        {0x08, ATTR_VOLUME, true},
        {0x3F, ATTR_VOLUME, true},
        {0x3F, ATTR_ARCHIVE, true},
    };
    for (const auto& c : masks) {
        EXPECT_EQ(dos_mask_accepts(c.mask, c.attributes), c.accepted)
            << int(c.mask) << " / " << int(c.attributes);
    }
}

} // namespace
