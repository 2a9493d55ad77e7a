#include "platform/terminal/input_queues.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/mouse.h"
#include "support/key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Bytes that arrive together at one moment.
struct Chunk {
    // Milliseconds on the same invented clock as the idle call. The chunks of a case stand in
    // rising order, because decode takes the time of the last one as the moment from which to
    // settle.
    int64_t at_ms;
    std::string bytes;
};

// The character keys of the bytes.
std::vector<Key> characters(std::initializer_list<uint8_t> bytes) {
    // An empty list gives no keys, which is the expected result for a text that is refused as a
    // whole.
    std::vector<Key> keys;
    for (uint8_t byte : bytes) {
        keys.push_back({byte, 0});
    }
    return keys;
}

struct KeyDecoderTest : ::testing::Test {
    void SetUp() override {
        keyboard_state().reset();
        mouse_state().reset();
    }
    void TearDown() override { keyboard_state().reset(); }

    // Feeds the chunks, lets the decoder settle long after the last one, returns the keys.
    static std::vector<Key> decode(const std::vector<Chunk>& chunks, int code_page = 1) {
        KeyDecoder decoder{input_queues()};
        int64_t last = 0;
        for (const Chunk& chunk : chunks) {
            key_decoder_feed(decoder, reinterpret_cast<const uint8_t*>(chunk.bytes.data()),
                             static_cast<int>(chunk.bytes.size()), chunk.at_ms, code_page);
            last = chunk.at_ms;
        }
        key_decoder_idle(decoder, last + 1000);
        std::vector<Key> keys;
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
        std::vector<Key> keys;
    };
    // The bytes of a case arrive together, so what follows an Esc decides its meaning, not time:
    // Esc and a letter give the scan code of the Alt key, while Esc and a digit give two keys.
    // "\x1b" is split from "a" and "1" because a hex escape would take them in as further digits.
    // The NUL case passes a length, as its string would otherwise end at once.
    const Case cases[] = {
        // Plain bytes.
        {"letter", "a", {char_key('a')}},
        {"CR", "\r", {KEY_ENTER}},
        {"LF", "\n", {KEY_ENTER}},
        {"DEL", "\x7f", {KEY_BACKSPACE}},
        {"BS", "\x08", {KEY_BACKSPACE}},
        {"Ctrl-C", "\x03", {char_key('\x03')}},
        {"Tab", "\t", {KEY_TAB}},
        {"NUL dropped", std::string("\0x", 2), {char_key('x')}},
        // xterm, normal and application cursor mode.
        {"xterm Up", "\x1b[A", {KEY_UP}},
        {"xterm Down", "\x1b[B", {KEY_DOWN}},
        {"xterm Right", "\x1b[C", {KEY_RIGHT}},
        {"xterm Left", "\x1b[D", {KEY_LEFT}},
        {"xterm Home", "\x1b[H", {KEY_HOME}},
        {"xterm End", "\x1b[F", {KEY_END}},
        {"SS3 Up", "\x1bOA", {KEY_UP}},
        {"SS3 Down", "\x1bOB", {KEY_DOWN}},
        {"SS3 Right", "\x1bOC", {KEY_RIGHT}},
        {"SS3 Left", "\x1bOD", {KEY_LEFT}},
        {"SS3 Home", "\x1bOH", {KEY_HOME}},
        {"SS3 End", "\x1bOF", {KEY_END}},
        {"F1", "\x1bOP", {KEY_F1}},
        {"F2", "\x1bOQ", {KEY_F2}},
        {"F3", "\x1bOR", {KEY_F3}},
        {"F4", "\x1bOS", {KEY_F4}},
        {"F5", "\x1b[15~", {KEY_F5}},
        {"F6", "\x1b[17~", {KEY_F6}},
        {"F7", "\x1b[18~", {KEY_F7}},
        {"F8", "\x1b[19~", {KEY_F8}},
        {"F9", "\x1b[20~", {KEY_F9}},
        {"F10", "\x1b[21~", {KEY_F10}},
        {"Ins", "\x1b[2~", {KEY_INS}},
        {"Del", "\x1b[3~", {KEY_DEL}},
        {"PgUp", "\x1b[5~", {KEY_PGUP}},
        {"PgDn", "\x1b[6~", {KEY_PGDN}},
        // Modifiers give the plain key.
        {"Ctrl-Up", "\x1b[1;5A", {KEY_UP}},
        {"Shift-End", "\x1b[1;2F", {KEY_END}},
        {"Shift-F1", "\x1b[1;2P", {KEY_F1}},
        {"Alt-F3", "\x1b[1;3R", {KEY_F3}},
        {"Ctrl-F5", "\x1b[15;5~", {KEY_F5}},
        {"Alt-Del", "\x1b[3;3~", {KEY_DEL}},
        {"old xterm Ctrl-F1", "\x1bO5P", {KEY_F1}},
        // VT220 editing keys and function keys.
        {"VT220 Find", "\x1b[1~", {KEY_HOME}},
        {"VT220 Select", "\x1b[4~", {KEY_END}},
        {"VT220 F1", "\x1b[11~", {KEY_F1}},
        {"VT220 F4", "\x1b[14~", {KEY_F4}},
        // rxvt.
        {"rxvt Home", "\x1b[7~", {KEY_HOME}},
        {"rxvt End", "\x1b[8~", {KEY_END}},
        {"rxvt Shift-Up", "\x1b[a", {KEY_UP}},
        {"rxvt Ctrl-Down", "\x1bOb", {KEY_DOWN}},
        {"rxvt Ctrl-Right", "\x1bOc", {KEY_RIGHT}},
        {"rxvt Shift-Left", "\x1b[d", {KEY_LEFT}},
        {"rxvt Shift-Ins", "\x1b[2$", {KEY_INS}},
        {"rxvt Ctrl-PgUp", "\x1b[5^", {KEY_PGUP}},
        {"rxvt Ctrl-Shift-Del", "\x1b[3@", {KEY_DEL}},
        {"rxvt Alt-Up", "\x1b\x1b[A", {KEY_UP}},
        {"rxvt keypad Enter", "\x1bOM", {KEY_ENTER}},
        {"rxvt keypad 7", "\x1bOw", {char_key('7')}},
        // The Linux console.
        {"Linux F1", "\x1b[[A", {KEY_F1}},
        {"Linux F3", "\x1b[[C", {KEY_F3}},
        {"Linux F5", "\x1b[[E", {KEY_F5}},
        {"Linux F10", "\x1b[21~", {KEY_F10}},
        // Alt letters.
        {"Alt-a",
         "\x1b"
         "a",
         {scan_key(0x1E)}},
        {"Alt-Q", "\x1bQ", {scan_key(0x10)}},
        {"Alt-z", "\x1bz", {scan_key(0x2C)}},
        {"Esc then digit",
         "\x1b"
         "1",
         {KEY_ESC, char_key('1')}},
        {"Esc then Enter", "\x1b\r", {KEY_ESC, KEY_ENTER}},
        // Several keys in one read.
        {"run of keys",
         "ab\x1b[Ac\x1bOPd",
         {char_key('a'), char_key('b'), KEY_UP, char_key('c'), KEY_F1, char_key('d')}},
    };
    for (const Case& c : cases) {
        // The name goes into the message because all the cases fail on this same line.
        EXPECT_EQ(decode({{0, c.bytes}}), c.keys) << c.name;
    }
}

// An Esc byte may be the key itself or the start of a sequence, and only time can tell when
// nothing follows. A gap of 49 ms still joins the chunks and 50 ms parts them: "[B" is Down in the
// first case and two typed characters after an Esc in the second.
TEST_F(KeyDecoderTest, LoneEscNeedsFiftyQuietMilliseconds) {
    struct Case {
        const char* name;
        std::vector<Chunk> chunks;
        std::vector<Key> keys;
    };
    // The gap counts, not the absolute time: 149 - 100 is 49, so the letter still joins its Esc.
    // Once the time is up, a started sequence settles as what it can mean on its own: Esc O
    // becomes Alt-O and two Escs stay two keys, while a torn "[1;" means nothing and vanishes.
    const Case cases[] = {
        {"Esc alone", {{0, "\x1b"}}, {KEY_ESC}},
        {"49 ms still a sequence", {{0, "\x1b"}, {49, "[B"}}, {KEY_DOWN}},
        {"50 ms is Esc", {{0, "\x1b"}, {50, "[B"}}, {KEY_ESC, char_key('['), char_key('B')}},
        {"Alt letter at 49 ms", {{100, "\x1b"}, {149, "x"}}, {scan_key(0x2D)}},
        {"Esc and letter at 50 ms", {{100, "\x1b"}, {150, "x"}}, {KEY_ESC, char_key('x')}},
        {"split SS3 at 49 ms", {{0, "\x1bO"}, {49, "P"}}, {KEY_F1}},
        {"Esc O alone is Alt-O", {{0, "\x1bO"}}, {scan_key(0x18)}},
        {"two lone Escs", {{0, "\x1b\x1b"}}, {KEY_ESC, KEY_ESC}},
        {"Esc, pause, Esc", {{0, "\x1b"}, {60, "\x1b"}}, {KEY_ESC, KEY_ESC}},
        {"Esc Esc letter", {{0, "\x1b\x1bq"}}, {KEY_ESC, scan_key(0x10)}},
        {"torn sequence dropped", {{0, "\x1b[1;"}, {80, "x"}}, {char_key('x')}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.chunks), c.keys) << c.name;
    }
}

TEST_F(KeyDecoderTest, IdleSettlesEscOnlyAtTheBoundary) {
    KeyDecoder decoder{input_queues()};
    const uint8_t esc = 0x1B;
    key_decoder_feed(decoder, &esc, 1, 1000, 1);
    EXPECT_EQ(key_decoder_wait_ms(decoder, 1010), 40);
    key_decoder_idle(decoder, 1049);
    EXPECT_EQ(headless_keys_left(), 0);
    key_decoder_idle(decoder, 1050);
    ASSERT_EQ(headless_keys_left(), 1);
    EXPECT_EQ(bios_read_key(), KEY_ESC);
    EXPECT_EQ(key_decoder_wait_ms(decoder, 1050), -1);
}

TEST_F(KeyDecoderTest, PolishLettersBecomeBytesOfTheScreenCodePage) {
    struct Case {
        int code_page;
        std::string text;
        std::vector<Key> keys;
    };
    // One letter gives a different byte for each screen: ą is 0x89 on page 1, 0x86 on page 2 and
    // 0xA5 on page 3. Page 0 shows no Polish letters, yet they are typed with the bytes of page 1.
    // The row "é€😀" has characters of two, three and four bytes, each of which must be swallowed
    // whole and leave no stray key behind.
    const Case cases[] = {
        {0, "ą", characters({0x89})},
        {1, "ą", characters({0x89})},
        {2, "ą", characters({0x86})},
        {3, "ą", characters({0xA5})},
        {0, "Ł", characters({0x83})},
        {2, "Ł", characters({0x9C})},
        {3, "Ł", characters({0x9D})},
        {2, "Źź", characters({0xA0, 0xA6})},
        {3, "Źź", characters({0x8D, 0xAB})},
        {1, "ĄĆĘŁŃÓŚŻŹąćęłńóśżź",
         characters({0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C,
                     0x8D, 0x8E, 0x8F, 0x90, 0x91})},
        {3, "ĄĆĘŁŃÓŚŻŹąćęłńóśżź",
         characters({0xA4, 0x8F, 0xA8, 0x9D, 0xE3, 0xE0, 0x97, 0xBD, 0x8D, 0xA5, 0x86, 0xA9, 0x88,
                     0xE4, 0xA2, 0x98, 0xBE, 0xAB})},
        {1, "zażółć", characters({'z', 'a', 0x90, 0x8E, 0x8C, 0x8A})},
        // Letters the screen cannot hold are not typed at all.
        {1, "é€😀", characters({})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode({{0, c.text}}, c.code_page), c.keys)
            << c.text << " on code page " << c.code_page;
    }
}

// Other letters of the internal code page are typed as its bytes; one it cannot hold, or
// one whose byte this screen shows as a Polish letter, is refused with a beep, never
// dropped without a sound.
TEST_F(KeyDecoderTest, OtherLettersAreTypedOrRefusedAloud) {
    struct Case {
        int code_page;
        std::string text;
        std::vector<Key> keys;
        // How many characters of the text are refused; these leave no key in the list of expected
        // keys.
        int refused;
    };
    // Refusals go by character and not by byte: "üé日😀" is 11 bytes long and counts 4. Æ has byte
    // 0x92 in the internal code page, so it is typed on page 1, but on page 2 the same key would
    // appear as ł.
    const Case cases[] = {
        {1, "café €", characters({'c', 'a', 'f', ' '}), 2},
        {0, "ß", characters({0xE1}), 0},
        {1, "Straße", characters({'S', 't', 'r', 'a', 0xE1, 'e'}), 0},
        {2, "ßÜ", characters({0xE1, 0x9A}), 0},
        {3, "ß", characters({0xE1}), 0},
        {1, "Æ", characters({0x92}), 0},
        {2, "Æ", characters({}), 1}, // Mazovia shows ł on that byte
        {1, "üé日😀", characters({}), 4},
        {1, "ząb", characters({'z', 0x89, 'b'}), 0},
    };
    for (const Case& c : cases) {
        // The count runs on from case to case, so only its growth is compared: "café €" refuses é
        // and €, a growth of 2.
        int before = refused_key_count();
        EXPECT_EQ(decode({{0, c.text}}, c.code_page), c.keys)
            << c.text << " on code page " << c.code_page;
        EXPECT_EQ(refused_key_count() - before, c.refused) << c.text;
    }
}

TEST_F(KeyDecoderTest, GarbageIsDroppedAndWhatFollowsSurvives) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Key> keys;
    };
    // Each case ends in a key that must survive, which shows where the decoder picks up again. An
    // unknown sequence is swallowed up to and including its final byte, however long: 200 digits
    // and a tilde leave only j. A new Esc breaks off an unfinished sequence and starts its own, so
    // F1 still arrives after 100 semicolons. The same goes for a torn letter: 0xC4 is lost, and
    // the Up key behind it is not.
    const Case cases[] = {
        {"unknown tilde key", "\x1b[99~a", {char_key('a')}},
        {"F11 and F12 have no use here", "\x1b[23~\x1b[24~b", {char_key('b')}},
        {"unknown final", "\x1b[5;5;5;5Xc", {char_key('c')}},
        {"device attributes reply", "\x1b[?1;2cd", {char_key('d')}},
        {"unknown SS3", "\x1bOze", {char_key('e')}},
        {"unknown Linux key", "\x1b[[Zf", {char_key('f')}},
        {"stray continuation bytes", "\x80\xbfg", {char_key('g')}},
        {"invalid lead bytes", "\xff\xc0\xc1h", {char_key('h')}},
        {"torn UTF-8", "\xc5i", {char_key('i')}},
        {"torn UTF-8 before a key", "\xc4\x1b[A", {KEY_UP}},
        {"overlong CSI", "\x1b[" + std::string(200, '1') + "~j", {char_key('j')}},
        {"overlong CSI without final",
         "\x1b[" + std::string(100, ';') + "\x1bOPk",
         {KEY_F1, char_key('k')}},
        {"sequence cut by Esc", "\x1b[1;\x1b[Bl", {KEY_DOWN, char_key('l')}},
        {"mouse report with two fields", "\x1b[<0;1Mm", {char_key('m')}},
        {"mouse report with a colon", "\x1b[<0:1;1;1Mn", {char_key('n')}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode({{0, c.bytes}}), c.keys) << c.name;
        // Two of the cases are malformed reports for button 0. A report has to be whole before it
        // may count as a press, so the counter stays at 0.
        EXPECT_EQ(mouse_button_presses(MOUSE_LEFT), 0) << c.name;
    }
}

TEST_F(KeyDecoderTest, MouseReportsFeedTheDriverCounters) {
    struct Case {
        const char* name;
        std::string bytes;
        // The motion added up over the whole case, in the driver's units and not in columns or
        // rows.
        int dx;
        int dy;
        uint16_t left;
        uint16_t right;
        uint16_t middle;
        std::vector<Key> keys;
    };
    // A column counts 8 units and a row 16: from 10;5 to 9;7 gives -8 and 32. The first number of
    // a report is the button plus flags, 4 for Shift, 16 for Ctrl, 32 for motion and 64 for the
    // wheel, so 35 is motion with no button held and 80 is the wheel with Ctrl. X10 reports add 32
    // to each value and send it as one byte: 'C' is 67, so 35 again, and '!' is 33, so column 1.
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
        {"wheel up", "\x1b[<64;1;1M", 0, 0, 0, 0, 0, {KEY_UP}},
        {"wheel down", "\x1b[<65;1;1M", 0, 0, 0, 0, 0, {KEY_DOWN}},
        {"wheel with Ctrl", "\x1b[<80;1;1M", 0, 0, 0, 0, 0, {KEY_UP}},
        {"sideways wheel ignored", "\x1b[<66;1;1M\x1b[<67;1;1M", 0, 0, 0, 0, 0, {}},
        {"extra buttons ignored", "\x1b[<128;1;1M", 0, 0, 0, 0, 0, {}},
        {"X10 press and release", "\x1b[M !!\x1b[M#!!", 0, 0, 1, 0, 0, {}},
        {"X10 motion", "\x1b[MC!!\x1b[MC#!", 16, 0, 0, 0, 0, {}},
        {"keys around reports", "a\x1b[<0;5;5Mb", 0, 0, 1, 0, 0, {char_key('a'), char_key('b')}},
    };
    for (const Case& c : cases) {
        // The counters are global, so motion or presses of one case could otherwise show up in the
        // next.
        mouse_reset();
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

TEST_F(KeyDecoderTest, DecodedInputGoesToTheSinkItWasGivenOnly) {
    KeyboardState keyboard;
    MouseState mouse;
    KeyDecoder decoder{{&keyboard, &mouse}};
    const std::string bytes = "x\x1b[A\x1b[<35;1;1M\x1b[<2;3;2M\u20AC\x1b";
    key_decoder_feed(decoder, reinterpret_cast<const uint8_t*>(bytes.data()),
                     static_cast<int>(bytes.size()), 0, 1);
    key_decoder_idle(decoder, LONE_ESC_MS);
    std::vector<Key> keys;
    for (const QueuedKey& entry : keyboard.queue) {
        EXPECT_FALSE(entry.action);
        keys.push_back(entry.key);
    }
    EXPECT_EQ(keys, (std::vector<Key>{char_key('x'), KEY_UP, KEY_ESC}));
    EXPECT_EQ(mouse.motion_x, 16);
    EXPECT_EQ(mouse.motion_y, 16);
    EXPECT_EQ(mouse.presses[MOUSE_LEFT], 0);
    EXPECT_EQ(mouse.presses[MOUSE_RIGHT], 1);
    EXPECT_EQ(mouse.presses[MOUSE_MIDDLE], 0);
    EXPECT_EQ(keyboard.refused_keys, 1) << "the euro sign";
    // Nothing reached the program's own keyboard and mouse.
    EXPECT_EQ(headless_keys_left(), 0);
    EXPECT_EQ(refused_key_count(), 0);
    int16_t dx = 0;
    int16_t dy = 0;
    mouse_read_motion(dx, dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    EXPECT_EQ(mouse_button_presses(MOUSE_RIGHT), 0);
}

} // namespace
