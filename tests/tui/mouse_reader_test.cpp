#include "platform/terminal/keyboard.h"
#include "platform/terminal/mouse.h"
#include "settings/drives.h"
#include "settings/settings.h"
#include "support/headless_session.h"
#include "support/key_script.h"
#include "tui/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The mouse reader with its sums and the driver's counters at rest.
struct MouseReaderTest : HeadlessSession {
    void SetUp() override {
        HeadlessSession::SetUp();
        change_setting(&Settings::mouse_active, true);
        select_key_source();
        settle();
    }
    void TearDown() override {
        settle();
        HeadlessSession::TearDown();
    }

    // One step read sets both sums to 0.
    static void settle() {
        // Reading a button's presses also takes them off its counter, so a press left by an
        // earlier test does not come out as a key later.
        for (int button : {MOUSE_LEFT, MOUSE_RIGHT, MOUSE_MIDDLE}) {
            mouse_button_presses(button);
        }
        // 30000 counts are far past the horizontal resolutions used here (1 to 200), so the read
        // makes a step whatever the sum held before.
        mouse_add_motion(30000, 0);
        read_key_mouse();
    }

    // The codes read until the queue runs dry (a key pushed behind the mouse shows where
    // the mouse stopped producing codes).
    static std::vector<Key> codes_until(char end_key) {
        headless_push_key(char_key(end_key));
        std::vector<Key> codes;
        // At most ten reads. If the end key has not come by then, the list lacks it and equals
        // none of the expected ones, so the test fails instead of looping on.
        for (int guard = 0; guard < 10; ++guard) {
            Key code = read_key();
            codes.push_back(code);
            if (code == char_key(end_key)) {
                break;
            }
        }
        return codes;
    }
};

TEST_F(MouseReaderTest, MotionBecomesCursorKeysPastTheThresholds) {
    struct Case {
        const char* name;
        int16_t h_resolution;
        int16_t v_resolution;
        int dx;
        int dy;
        std::vector<Key> codes;
    };
    // A sum must exceed the resolution: 81 > 80 gives a step, 80 does not. A step clears the sums
    // instead of subtracting the resolution, so 200 counts give one key and not two. The
    // horizontal sum is tried first, and its step also wipes the vertical -100 of the diagonal.
    const Case cases[] = {
        {"81 counts right", 80, 40, 81, 0, {KEY_RIGHT, char_key('k')}},
        {"80 counts right are not enough", 80, 40, 80, 0, {char_key('k')}},
        {"81 counts left", 80, 40, -81, 0, {KEY_LEFT, char_key('k')}},
        {"41 counts down", 80, 40, 0, 41, {KEY_DOWN, char_key('k')}},
        {"41 counts up", 80, 40, 0, -41, {KEY_UP, char_key('k')}},
        {"40 counts down are not enough", 80, 40, 0, 40, {char_key('k')}},
        {"200 counts in one poll give one step", 80, 40, 200, 0, {KEY_RIGHT, char_key('k')}},
        {"a diagonal gives the horizontal step only",
         80,
         40,
         100,
         -100,
         {KEY_RIGHT, char_key('k')}},
        {"resolution 200", 200, 200, 200, 200, {char_key('k')}},
        {"resolution 1", 1, 1, 0, 2, {KEY_DOWN, char_key('k')}},
    };
    for (const Case& c : cases) {
        change_setting(&Settings::mouse_h_resolution, c.h_resolution);
        change_setting(&Settings::mouse_v_resolution, c.v_resolution);
        mouse_add_motion(c.dx, c.dy);
        EXPECT_EQ(codes_until('k'), c.codes) << c.name;
        change_setting(&Settings::mouse_h_resolution, 80);
        change_setting(&Settings::mouse_v_resolution, 40);
        // Without this the resolution 200 case would leave 200 counts in both sums, and the next
        // case, with resolution 1, would give KEY_RIGHT before its KEY_DOWN.
        settle();
    }
}

TEST_F(MouseReaderTest, MotionAddsUpAcrossPolls) {
    // Neither sum is past its threshold (80 of 80, 30 of 40), so both stay for the next poll,
    // where 80 + 1 = 81 makes the step.
    mouse_add_motion(80, 30);
    EXPECT_EQ(codes_until('k'), (std::vector<Key>{char_key('k')}));
    mouse_add_motion(1, 0);
    EXPECT_EQ(codes_until('k'), (std::vector<Key>{KEY_RIGHT, char_key('k')}));
    // The step set both sums to 0: the 30 counts down are gone.
    mouse_add_motion(0, 11);
    // Had the 30 survived, 30 + 11 = 41 would have given KEY_DOWN here. The 11 do stay, and with
    // the next 30 they reach 41.
    EXPECT_EQ(codes_until('k'), (std::vector<Key>{char_key('k')}));
    mouse_add_motion(0, 30);
    EXPECT_EQ(codes_until('k'), (std::vector<Key>{KEY_DOWN, char_key('k')}));
}

// Motion nobody reads saturates at the counters' 16-bit range instead of overflowing.
TEST(MouseCounters, MotionLeftUnreadSaturatesAtTheSixteenBitRange) {
    mouse_reset();
    for (int i = 0; i < 300; ++i) {
        // 300 times 8,000,000 is 2.4 billion, more than a 32-bit int holds, so the limit has to be
        // applied while adding and not just when reading.
        mouse_add_motion(8'000'000, -8'000'000);
    }
    int16_t dx = 0;
    int16_t dy = 0;
    mouse_read_motion(dx, dy);
    EXPECT_EQ(dx, INT16_MAX);
    EXPECT_EQ(dy, INT16_MIN);
    mouse_add_motion(-5, 7);
    mouse_read_motion(dx, dy);
    EXPECT_EQ(dx, -5) << "a read starts the counters again";
    EXPECT_EQ(dy, 7);
}

TEST_F(MouseReaderTest, ButtonsBecomeEnterEscAndF10) {
    struct Case {
        const char* name;
        std::vector<int> buttons;
        int dx;
        std::vector<Key> codes;
    };
    // The order of the codes is the reader's own: motion, left, right, middle are not sorted by
    // when they happened, as the right button pressed first still comes out second. A read takes
    // the whole press count of a button, so two presses give one key.
    const Case cases[] = {
        {"left", {MOUSE_LEFT}, 0, {KEY_ENTER, char_key('k')}},
        {"right", {MOUSE_RIGHT}, 0, {KEY_ESC, char_key('k')}},
        {"middle", {MOUSE_MIDDLE}, 0, {KEY_F10, char_key('k')}},
        {"left before right", {MOUSE_RIGHT, MOUSE_LEFT}, 0, {KEY_ENTER, KEY_ESC, char_key('k')}},
        {"motion before the buttons, which are not lost",
         {MOUSE_LEFT},
         100,
         {KEY_RIGHT, KEY_ENTER, char_key('k')}},
        {"two presses count once", {MOUSE_LEFT, MOUSE_LEFT}, 0, {KEY_ENTER, char_key('k')}},
    };
    for (const Case& c : cases) {
        for (int button : c.buttons) {
            mouse_add_press(button);
        }
        mouse_add_motion(c.dx, 0);
        EXPECT_EQ(codes_until('k'), c.codes) << c.name;
    }
}

TEST_F(MouseReaderTest, KeysStillArriveBesideTheMouse) {
    headless_push_key(KEY_F3);
    headless_push_char('a');
    EXPECT_EQ(read_key_mouse(), KEY_F3);
    EXPECT_EQ(read_key_mouse(), char_key('a'));
    mouse_add_press(MOUSE_MIDDLE);
    EXPECT_EQ(read_key_mouse(), KEY_F10);
    headless_push_key(KEY_DEL);
    EXPECT_EQ(read_key_keyboard(), KEY_DEL);
}

// Keys go in with both bytes, as the BIOS gives them. A character key loses its scan code, so
// {'a', 0x1E} equals char_key('a'), while KEY_F3 keeps what identifies it and {0xE0, 0} passes
// unchanged.
TEST_F(HeadlessSession, KeyboardReaderDropsTheScanCodeOfCharacterKeys) {
    struct Case {
        Key bios_key;
        Key read;
    };
    const Case cases[] = {
        {KEY_F3, KEY_F3},
        {{'a', 0x1E}, char_key('a')},
        {{'\r', 0x1C}, KEY_ENTER},
        {{0xE0, 0}, {0xE0, 0}},
    };
    for (const Case& c : cases) {
        key_queue_push(c.bios_key);
        EXPECT_EQ(read_key(), c.read);
        // One key in must be one key out, with nothing left that a following read would return.
        EXPECT_EQ(headless_keys_left(), 0);
        EXPECT_FALSE(key_waiting());
    }
}

} // namespace
