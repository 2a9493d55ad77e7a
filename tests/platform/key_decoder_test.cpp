/*
 * Feeds terminal byte streams to the key decoder and checks the PC key codes and mouse counts that
 * come out. Bytes go in with a time chosen by the test, so the pauses that tell a lone Esc from a
 * sequence are exact and nothing really waits. The decoder puts keys in the headless keyboard
 * queue, read back through bios_read_key, and passes mouse reports to the mouse driver's counters.
 * Queue and counters are shared by the whole process, so they are cleared around the tests, while
 * each decoding starts with a fresh decoder.
 */
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Bytes that arrive together at one moment.
struct Chunk {
    // Time on the test's own clock, in milliseconds; only the differences between chunks matter.
    int64_t at_ms;
    std::string bytes;
};

// A key without a character has its scan code in the high byte and zero in the low one, so
// scan(0x1E) is 0x1E00. Keys that type a character are expected as the bare character code, such
// as 13 for Enter.
constexpr uint16_t scan(uint8_t code) {
    return static_cast<uint16_t>(code << 8);
}

struct KeyDecoderTest : ::testing::Test {
    void SetUp() override {
        headless_clear_keys();
        mouse_reset();
    }
    void TearDown() override { headless_clear_keys(); }

    // Feeds the chunks, lets the decoder settle long after the last one, returns the keys.
    static std::vector<uint16_t> decode(const std::vector<Chunk>& chunks, int code_page = 1) {
        // A new decoder for each call keeps an unfinished sequence of one case from joining the
        // bytes of the next.
        KeyDecoder decoder;
        int64_t last = 0;
        for (const Chunk& chunk : chunks) {
            key_decoder_feed(decoder, reinterpret_cast<const uint8_t*>(chunk.bytes.data()),
                             static_cast<int>(chunk.bytes.size()), chunk.at_ms, code_page);
            last = chunk.at_ms;
        }
        // A second is well past the 50 ms limit, so an Esc or a partial sequence still held at the
        // end is settled before the keys are read.
        key_decoder_idle(decoder, last + 1000);
        std::vector<uint16_t> keys;
        // Emptying the queue here also makes the next call start with none left over.
        while (headless_keys_left() > 0) {
            keys.push_back(bios_read_key());
        }
        return keys;
    }
};

TEST_F(KeyDecoderTest, TerminalSequencesBecomePcKeys) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<uint16_t> keys;
    };
    // Some strings are cut in two after the escape because a hex escape takes in every hex digit
    // that follows, so an 'a' or a '1' written straight after it would change the byte. The NUL
    // case gives its length, since a C string would end at the NUL. Alt letters are expected as
    // scan codes alone, so the letter's case is lost.
    const Case cases[] = {
        // Plain bytes.
        {"letter", "a", {'a'}},
        {"CR", "\r", {13}},
        {"LF", "\n", {13}},
        {"DEL", "\x7f", {8}},
        {"BS", "\x08", {8}},
        {"Ctrl-C", "\x03", {3}},
        {"Tab", "\t", {9}},
        {"NUL dropped", std::string("\0x", 2), {'x'}},
        // xterm, normal and application cursor mode.
        {"xterm Up", "\x1b[A", {scan(SCAN_UP)}},
        {"xterm Down", "\x1b[B", {scan(SCAN_DOWN)}},
        {"xterm Right", "\x1b[C", {scan(SCAN_RIGHT)}},
        {"xterm Left", "\x1b[D", {scan(SCAN_LEFT)}},
        {"xterm Home", "\x1b[H", {scan(SCAN_HOME)}},
        {"xterm End", "\x1b[F", {scan(SCAN_END)}},
        {"SS3 Up", "\x1bOA", {scan(SCAN_UP)}},
        {"SS3 Down", "\x1bOB", {scan(SCAN_DOWN)}},
        {"SS3 Right", "\x1bOC", {scan(SCAN_RIGHT)}},
        {"SS3 Left", "\x1bOD", {scan(SCAN_LEFT)}},
        {"SS3 Home", "\x1bOH", {scan(SCAN_HOME)}},
        {"SS3 End", "\x1bOF", {scan(SCAN_END)}},
        {"F1", "\x1bOP", {scan(SCAN_F1)}},
        {"F2", "\x1bOQ", {scan(SCAN_F2)}},
        {"F3", "\x1bOR", {scan(SCAN_F3)}},
        {"F4", "\x1bOS", {scan(SCAN_F4)}},
        {"F5", "\x1b[15~", {scan(SCAN_F5)}},
        {"F6", "\x1b[17~", {scan(SCAN_F6)}},
        {"F7", "\x1b[18~", {scan(SCAN_F7)}},
        {"F8", "\x1b[19~", {scan(SCAN_F8)}},
        {"F9", "\x1b[20~", {scan(SCAN_F9)}},
        {"F10", "\x1b[21~", {scan(SCAN_F10)}},
        {"Ins", "\x1b[2~", {scan(SCAN_INS)}},
        {"Del", "\x1b[3~", {scan(SCAN_DEL)}},
        {"PgUp", "\x1b[5~", {scan(SCAN_PGUP)}},
        {"PgDn", "\x1b[6~", {scan(SCAN_PGDN)}},
        // Modifiers give the plain key.
        {"Ctrl-Up", "\x1b[1;5A", {scan(SCAN_UP)}},
        {"Shift-End", "\x1b[1;2F", {scan(SCAN_END)}},
        {"Shift-F1", "\x1b[1;2P", {scan(SCAN_F1)}},
        {"Alt-F3", "\x1b[1;3R", {scan(SCAN_F3)}},
        {"Ctrl-F5", "\x1b[15;5~", {scan(SCAN_F5)}},
        {"Alt-Del", "\x1b[3;3~", {scan(SCAN_DEL)}},
        {"old xterm Ctrl-F1", "\x1bO5P", {scan(SCAN_F1)}},
        // VT220 editing keys and function keys.
        {"VT220 Find", "\x1b[1~", {scan(SCAN_HOME)}},
        {"VT220 Select", "\x1b[4~", {scan(SCAN_END)}},
        {"VT220 F1", "\x1b[11~", {scan(SCAN_F1)}},
        {"VT220 F4", "\x1b[14~", {scan(SCAN_F4)}},
        // rxvt.
        {"rxvt Home", "\x1b[7~", {scan(SCAN_HOME)}},
        {"rxvt End", "\x1b[8~", {scan(SCAN_END)}},
        {"rxvt Shift-Up", "\x1b[a", {scan(SCAN_UP)}},
        {"rxvt Ctrl-Down", "\x1bOb", {scan(SCAN_DOWN)}},
        {"rxvt Ctrl-Right", "\x1bOc", {scan(SCAN_RIGHT)}},
        {"rxvt Shift-Left", "\x1b[d", {scan(SCAN_LEFT)}},
        {"rxvt Shift-Ins", "\x1b[2$", {scan(SCAN_INS)}},
        {"rxvt Ctrl-PgUp", "\x1b[5^", {scan(SCAN_PGUP)}},
        {"rxvt Ctrl-Shift-Del", "\x1b[3@", {scan(SCAN_DEL)}},
        {"rxvt Alt-Up", "\x1b\x1b[A", {scan(SCAN_UP)}},
        {"rxvt keypad Enter", "\x1bOM", {13}},
        {"rxvt keypad 7", "\x1bOw", {'7'}},
        // The Linux console.
        {"Linux F1", "\x1b[[A", {scan(SCAN_F1)}},
        {"Linux F3", "\x1b[[C", {scan(SCAN_F3)}},
        {"Linux F5", "\x1b[[E", {scan(SCAN_F5)}},
        {"Linux F10", "\x1b[21~", {scan(SCAN_F10)}},
        // Alt letters.
        {"Alt-a",
         "\x1b"
         "a",
         {scan(0x1E)}},
        {"Alt-Q", "\x1bQ", {scan(0x10)}},
        {"Alt-z", "\x1bz", {scan(0x2C)}},
        {"Esc then digit",
         "\x1b"
         "1",
         {27, '1'}},
        {"Esc then Enter", "\x1b\r", {27, 13}},
        // Several keys in one read.
        {"run of keys", "ab\x1b[Ac\x1bOPd", {'a', 'b', scan(SCAN_UP), 'c', scan(SCAN_F1), 'd'}},
    };
    for (const Case& c : cases) {
        // All the bytes arrive in one chunk, so no pause can split a sequence.
        EXPECT_EQ(decode({{0, c.bytes}}), c.keys) << c.name;
    }
}

TEST_F(KeyDecoderTest, LoneEscNeedsFiftyQuietMilliseconds) {
    struct Case {
        const char* name;
        std::vector<Chunk> chunks;
        std::vector<uint16_t> keys;
    };
    // The limit is exclusive: bytes 49 ms after the Esc still continue it, while at 50 ms the Esc
    // is a key of its own and "[B" is plain text. No idle call comes between the chunks, so
    // feeding must settle the old Esc before it takes the new bytes. What is left unfinished
    // depends on its form: Esc O becomes Alt-O, but a torn "Esc [ 1 ;" is dropped whole and none
    // of it is typed.
    const Case cases[] = {
        {"Esc alone", {{0, "\x1b"}}, {27}},
        {"49 ms still a sequence", {{0, "\x1b"}, {49, "[B"}}, {scan(SCAN_DOWN)}},
        {"50 ms is Esc", {{0, "\x1b"}, {50, "[B"}}, {27, '[', 'B'}},
        {"Alt letter at 49 ms", {{100, "\x1b"}, {149, "x"}}, {scan(0x2D)}},
        {"Esc and letter at 50 ms", {{100, "\x1b"}, {150, "x"}}, {27, 'x'}},
        {"split SS3 at 49 ms", {{0, "\x1bO"}, {49, "P"}}, {scan(SCAN_F1)}},
        {"Esc O alone is Alt-O", {{0, "\x1bO"}}, {scan(0x18)}},
        {"two lone Escs", {{0, "\x1b\x1b"}}, {27, 27}},
        {"Esc, pause, Esc", {{0, "\x1b"}, {60, "\x1b"}}, {27, 27}},
        {"Esc Esc letter", {{0, "\x1b\x1bq"}}, {27, scan(0x10)}},
        {"torn sequence dropped", {{0, "\x1b[1;"}, {80, "x"}}, {'x'}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.chunks), c.keys) << c.name;
    }
}

TEST_F(KeyDecoderTest, IdleSettlesEscOnlyAtTheBoundary) {
    KeyDecoder decoder;
    const uint8_t esc = 0x1B;
    key_decoder_feed(decoder, &esc, 1, 1000, 1);
    // The Esc came at 1000, so at 1010 there are 40 of the 50 ms left to wait.
    EXPECT_EQ(key_decoder_wait_ms(decoder, 1010), 40);
    // 49 ms have passed, one short of the limit, so the Esc is still held back.
    key_decoder_idle(decoder, 1049);
    EXPECT_EQ(headless_keys_left(), 0);
    key_decoder_idle(decoder, 1050);
    ASSERT_EQ(headless_keys_left(), 1);
    EXPECT_EQ(bios_read_key(), 27);
    // With nothing held back there is no time to wait for, which is given as -1.
    EXPECT_EQ(key_decoder_wait_ms(decoder, 1050), -1);
}

TEST_F(KeyDecoderTest, PolishLettersBecomeBytesOfTheScreenCodePage) {
    struct Case {
        int code_page;
        std::string text;
        std::vector<uint16_t> keys;
    };
    // The input is UTF-8 and each letter becomes one byte that depends on the page: ą is 0x89 on
    // pages 0 and 1, 0x86 on page 2 and 0xA5 on page 3. On page 1 the eighteen letters run from
    // 0x80 to 0x91 in the order of the long string, so ż, the seventeenth, is 0x90. The characters
    // of the last case take two, three and four bytes, and none of those may leak out as keys.
    const Case cases[] = {
        {0, "ą", {0x89}},
        {1, "ą", {0x89}},
        {2, "ą", {0x86}},
        {3, "ą", {0xA5}},
        {0, "Ł", {0x83}},
        {2, "Ł", {0x9C}},
        {3, "Ł", {0x9D}},
        {2, "Źź", {0xA0, 0xA6}},
        {3, "Źź", {0x8D, 0xAB}},
        {1,
         "ĄĆĘŁŃÓŚŻŹąćęłńóśżź",
         {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E,
          0x8F, 0x90, 0x91}},
        {3,
         "ĄĆĘŁŃÓŚŻŹąćęłńóśżź",
         {0xA4, 0x8F, 0xA8, 0x9D, 0xE3, 0xE0, 0x97, 0xBD, 0x8D, 0xA5, 0x86, 0xA9, 0x88, 0xE4, 0xA2,
          0x98, 0xBE, 0xAB}},
        {1, "zażółć", {'z', 'a', 0x90, 0x8E, 0x8C, 0x8A}},
        // Letters the screen cannot hold are not typed at all.
        {1, "é€😀", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode({{0, c.text}}, c.code_page), c.keys)
            << c.text << " on code page " << c.code_page;
    }
}

TEST_F(KeyDecoderTest, GarbageIsDroppedAndWhatFollowsSurvives) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<uint16_t> keys;
    };
    // Most cases end in a letter of their own, which shows that the decoder dropped exactly the
    // garbage and no more. A byte that cannot continue what came before is not lost with it: in
    // "torn UTF-8" the lead byte goes and the 'i' stays, and an Esc inside an unfinished sequence
    // starts a new one. Overlong sequences are swallowed to their final byte, so their digits are
    // not typed.
    const Case cases[] = {
        {"unknown tilde key", "\x1b[99~a", {'a'}},
        {"F11 and F12 have no use here", "\x1b[23~\x1b[24~b", {'b'}},
        {"unknown final", "\x1b[5;5;5;5Xc", {'c'}},
        {"device attributes reply", "\x1b[?1;2cd", {'d'}},
        {"unknown SS3", "\x1bOze", {'e'}},
        {"unknown Linux key", "\x1b[[Zf", {'f'}},
        {"stray continuation bytes", "\x80\xbfg", {'g'}},
        {"invalid lead bytes", "\xff\xc0\xc1h", {'h'}},
        {"torn UTF-8", "\xc5i", {'i'}},
        {"torn UTF-8 before a key", "\xc4\x1b[A", {scan(SCAN_UP)}},
        {"overlong CSI", "\x1b[" + std::string(200, '1') + "~j", {'j'}},
        {"overlong CSI without final",
         "\x1b[" + std::string(100, ';') + "\x1bOPk",
         {scan(SCAN_F1), 'k'}},
        {"sequence cut by Esc", "\x1b[1;\x1b[Bl", {scan(SCAN_DOWN), 'l'}},
        {"mouse report with two fields", "\x1b[<0;1Mm", {'m'}},
        {"mouse report with a colon", "\x1b[<0:1;1;1Mn", {'n'}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode({{0, c.bytes}}), c.keys) << c.name;
        // A malformed mouse report must not count as a click either.
        EXPECT_EQ(mouse_button_presses(MOUSE_LEFT), 0) << c.name;
    }
}

TEST_F(KeyDecoderTest, MouseReportsFeedTheDriverCounters) {
    struct Case {
        const char* name;
        std::string bytes;
        // Expected motion in the driver's units, 8 to a column and 16 to a row: from column 10,
        // row 5 to column 9, row 7 is -8 and 32.
        int dx;
        int dy;
        // Expected presses of each button; releases are not counted.
        uint16_t left;
        uint16_t right;
        uint16_t middle;
        std::vector<uint16_t> keys;
    };
    // The first field of a report is a sum: 0, 1 and 2 are the left, middle and right buttons, 4
    // adds Shift, 16 adds Ctrl, 32 marks motion and 64 the wheel. So 35 is motion with no button
    // held, 32 is a drag with the left one, and 80 is the wheel with Ctrl. Wheel steps come out as
    // arrow keys and leave the press counts alone. The older X10 form sends each value as one byte
    // with 32 added: '!' is 1, '#' is 3, and 'C' is 35.
    const Case cases[] = {
        {"first report only places the mouse", "\x1b[<35;10;5M", 0, 0, 0, 0, 0, {}},
        {"three columns right", "\x1b[<35;10;5M\x1b[<35;13;5M", 24, 0, 0, 0, 0, {}},
        {"left one, down two", "\x1b[<35;10;5M\x1b[<35;9;7M", -8, 32, 0, 0, 0, {}},
        {"moves add up", "\x1b[<35;1;1M\x1b[<35;2;2M\x1b[<35;4;1M", 24, 0, 0, 0, 0, {}},
        {"left press and release", "\x1b[<0;1;1M\x1b[<0;1;1m", 0, 0, 1, 0, 0, {}},
        {"right press", "\x1b[<2;1;1M\x1b[<2;1;1m", 0, 0, 0, 1, 0, {}},
        {"middle press", "\x1b[<1;1;1M", 0, 0, 0, 0, 1, {}},
        {"two left clicks", "\x1b[<0;1;1M\x1b[<0;1;1m\x1b[<0;1;1M\x1b[<0;1;1m", 0, 0, 2, 0, 0, {}},
        {"press with Shift", "\x1b[<4;1;1M", 0, 0, 1, 0, 0, {}},
        {"drag is motion, not presses",
         "\x1b[<0;1;1M\x1b[<32;2;1M\x1b[<32;3;1M",
         16,
         0,
         1,
         0,
         0,
         {}},
        {"press elsewhere moves first", "\x1b[<35;1;1M\x1b[<0;3;1M", 16, 0, 1, 0, 0, {}},
        {"wheel up", "\x1b[<64;1;1M", 0, 0, 0, 0, 0, {scan(SCAN_UP)}},
        {"wheel down", "\x1b[<65;1;1M", 0, 0, 0, 0, 0, {scan(SCAN_DOWN)}},
        {"wheel with Ctrl", "\x1b[<80;1;1M", 0, 0, 0, 0, 0, {scan(SCAN_UP)}},
        {"sideways wheel ignored", "\x1b[<66;1;1M\x1b[<67;1;1M", 0, 0, 0, 0, 0, {}},
        {"extra buttons ignored", "\x1b[<128;1;1M", 0, 0, 0, 0, 0, {}},
        {"X10 press and release", "\x1b[M !!\x1b[M#!!", 0, 0, 1, 0, 0, {}},
        {"X10 motion", "\x1b[MC!!\x1b[MC#!", 16, 0, 0, 0, 0, {}},
        {"keys around reports", "a\x1b[<0;5;5Mb", 0, 0, 1, 0, 0, {'a', 'b'}},
    };
    for (const Case& c : cases) {
        // SetUp runs once for the whole table, so the counts of the case before are cleared here.
        mouse_reset();
        // Decoding has to come first, as it is what fills the counters read below.
        EXPECT_EQ(decode({{0, c.bytes}}), c.keys) << c.name;
        int16_t dx = 0;
        int16_t dy = 0;
        mouse_read_motion(dx, dy);
        EXPECT_EQ(dx, c.dx) << c.name;
        EXPECT_EQ(dy, c.dy) << c.name;
        EXPECT_EQ(mouse_button_presses(MOUSE_LEFT), c.left) << c.name;
        EXPECT_EQ(mouse_button_presses(MOUSE_RIGHT), c.right) << c.name;
        EXPECT_EQ(mouse_button_presses(MOUSE_MIDDLE), c.middle) << c.name;
    }
}

} // namespace
