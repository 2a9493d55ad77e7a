#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "settings/drives.h"
#include "settings/settings.h"
#include "support/headless_session.h"
#include "tui/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The mouse reader with its sums and the driver's counters at rest.
struct MouseReaderTest : HeadlessSession {
    void SetUp() override {
        HeadlessSession::SetUp();
        settings.mouse_active = 1;
        select_key_source();
        settle();
    }
    void TearDown() override {
        settle();
        HeadlessSession::TearDown();
    }

    // One step read in full sets both sums to 0 (and hands over any pending scan code).
    static void settle() {
        for (int button : {MOUSE_LEFT, MOUSE_RIGHT, MOUSE_MIDDLE}) {
            mouse_button_presses(button);
        }
        mouse_add_motion(30000, 0);
        while (read_key_mouse() != 0) {
        }
        read_key_mouse();
    }

    // The codes read until the queue runs dry (a key pushed behind the mouse shows where
    // the mouse stopped producing codes).
    static std::vector<int> codes_until(char end_key) {
        headless_push_char(static_cast<uint8_t>(end_key));
        std::vector<int> codes;
        for (int guard = 0; guard < 10; ++guard) {
            int code = get_key();
            codes.push_back(code);
            if (code == end_key) {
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
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"81 counts right", 80, 40, 81, 0, {0, SCAN_RIGHT, 'k'}},
        {"80 counts right are not enough", 80, 40, 80, 0, {'k'}},
        {"81 counts left", 80, 40, -81, 0, {0, SCAN_LEFT, 'k'}},
        {"41 counts down", 80, 40, 0, 41, {0, SCAN_DOWN, 'k'}},
        {"41 counts up", 80, 40, 0, -41, {0, SCAN_UP, 'k'}},
        {"40 counts down are not enough", 80, 40, 0, 40, {'k'}},
        {"200 counts in one poll give one step", 80, 40, 200, 0, {0, SCAN_RIGHT, 'k'}},
        {"a diagonal gives the horizontal step only", 80, 40, 100, -100, {0, SCAN_RIGHT, 'k'}},
        {"resolution 200", 200, 200, 200, 200, {'k'}},
        {"resolution 1", 1, 1, 0, 2, {0, SCAN_DOWN, 'k'}},
    };
    for (const Case& c : cases) {
        settings.mouse_h_resolution = c.h_resolution;
        settings.mouse_v_resolution = c.v_resolution;
        mouse_add_motion(c.dx, c.dy);
        EXPECT_EQ(codes_until('k'), c.codes) << c.name;
        settings.mouse_h_resolution = 80;
        settings.mouse_v_resolution = 40;
        settle();
    }
}

TEST_F(MouseReaderTest, MotionAddsUpAcrossPolls) {
    mouse_add_motion(80, 30);
    EXPECT_EQ(codes_until('k'), (std::vector<int>{'k'}));
    mouse_add_motion(1, 0);
    EXPECT_EQ(codes_until('k'), (std::vector<int>{0, SCAN_RIGHT, 'k'}));
    // The step set both sums to 0: the 30 counts down are gone.
    mouse_add_motion(0, 11);
    EXPECT_EQ(codes_until('k'), (std::vector<int>{'k'}));
    mouse_add_motion(0, 30);
    EXPECT_EQ(codes_until('k'), (std::vector<int>{0, SCAN_DOWN, 'k'}));
}

TEST_F(MouseReaderTest, ButtonsBecomeEnterEscAndF10) {
    struct Case {
        const char* name;
        std::vector<int> buttons;
        int dx;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"left", {MOUSE_LEFT}, 0, {13, 'k'}},
        {"right", {MOUSE_RIGHT}, 0, {27, 'k'}},
        {"middle", {MOUSE_MIDDLE}, 0, {0, SCAN_F10, 'k'}},
        {"left before right", {MOUSE_RIGHT, MOUSE_LEFT}, 0, {13, 27, 'k'}},
        {"motion before the buttons, which are not lost",
         {MOUSE_LEFT},
         100,
         {0, SCAN_RIGHT, 13, 'k'}},
        {"two presses count once", {MOUSE_LEFT, MOUSE_LEFT}, 0, {13, 'k'}},
    };
    for (const Case& c : cases) {
        for (int button : c.buttons) {
            mouse_add_press(button);
        }
        mouse_add_motion(c.dx, 0);
        EXPECT_EQ(codes_until('k'), c.codes) << c.name;
    }
}

TEST_F(MouseReaderTest, KeysStillArriveAndScanCodesWaitForEitherReader) {
    headless_push_scan(SCAN_F3);
    headless_push_char('a');
    EXPECT_EQ(read_key_mouse(), 0);
    EXPECT_EQ(read_key_mouse(), SCAN_F3);
    EXPECT_EQ(read_key_mouse(), 'a');

    // The pending scan code belongs to whichever reader is asked next.
    mouse_add_press(MOUSE_MIDDLE);
    EXPECT_EQ(read_key_mouse(), 0);
    EXPECT_EQ(read_key_keyboard(), SCAN_F10);
    headless_push_scan(SCAN_DEL);
    EXPECT_EQ(read_key_keyboard(), 0);
    EXPECT_EQ(read_key_mouse(), SCAN_DEL);
}

TEST_F(HeadlessSession, KeyboardReaderGivesExtendedKeysInTwoCalls) {
    struct Case {
        uint16_t bios_key;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {SCAN_F3 << 8, {0, SCAN_F3}},
        {'a', {'a'}},
        {0x1C0D, {13}}, // Enter: the character alone
        {0xE0, {0xE0}},
    };
    for (const Case& c : cases) {
        key_queue_push(c.bios_key);
        std::vector<int> codes;
        for (size_t i = 0; i < c.codes.size(); ++i) {
            codes.push_back(get_key());
        }
        EXPECT_EQ(codes, c.codes) << c.bios_key;
        EXPECT_EQ(headless_keys_left(), 0) << c.bios_key;
        EXPECT_FALSE(key_waiting());
    }
}

} // namespace
