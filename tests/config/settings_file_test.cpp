#include "catalog/data_paths.h"
#include "config_menu/settings_saving.h"
#include "frame/startup.h"
#include "platform/terminal/keyboard.h"
#include "settings/drives.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "support/byte_words.h"
#include "support/headless_session.h"
#include "tui/quit_request.h"
#include "tui/window.h"

#include <cstring>
#include <string>

namespace {

// Encodes the settings in force at the time of the call. `change` edits the finished bytes, so the
// checksum no longer matches unless `change` renews it as well.
std::string settings_image(void (*change)(uint8_t*) = nullptr) {
    uint8_t data[SETTINGS_FILE_SIZE];
    encode_settings_file(data);
    if (change) {
        change(data);
    }
    // The length is given because the image contains zero bytes, which would end a plain C string
    // early.
    return std::string(reinterpret_cast<char*>(data), SETTINGS_FILE_SIZE);
}

struct SettingsFile : HeadlessSession {
    void SetUp() override {
        HeadlessSession::SetUp();
        set_equipment(
            {.removable_drives = {1, 2}, .removable_drive_count = 2, .mouse_present = true});
    }
};

TEST_F(SettingsFile, SavedFileHasTheMagicTheValuesAndTheChecksum) {
    change_setting(&Settings::clock_active, false);
    change_setting(&Settings::mouse_h_resolution, 120);
    change_setting(&Settings::default_drive, 2);
    set_current_drive(1);
    save_settings();
    std::string file = read_home_file("QM_CNFG.CFG");
    ASSERT_EQ(file.size(), 32u);
    EXPECT_EQ(std::memcmp(file.data(), "VRQ-cfg##\0", 10), 0);
    auto word = [&](int n) { return word_at(file, static_cast<size_t>(n) * 2); };
    EXPECT_EQ(word(9), 0);
    EXPECT_EQ(word(10), 120);
    EXPECT_EQ(word(12), 2) << "the default drive is saved, not the current one";
    uint16_t sum = 0;
    for (int n = 0; n < 15; ++n) {
        sum = static_cast<uint16_t>(sum + word(n));
    }
    EXPECT_EQ(word(15), sum);
}

TEST_F(SettingsFile, AValidFileIsLoadedAndTheDriveBecomesCurrentAndDefault) {
    change_setting(&Settings::mouse_v_resolution, 77);
    change_setting(&Settings::default_drive, 2);
    change_setting(&Settings::black_desktop, true);
    write_home_file("QM_CNFG.CFG", settings_image() + "extra bytes are ignored");
    replace_settings(DEFAULT_SETTINGS);
    load_settings();
    EXPECT_EQ(settings.mouse_v_resolution, 77);
    EXPECT_TRUE(settings.black_desktop);
    EXPECT_EQ(current_drive, 2);
    EXPECT_STREQ(current_drive_text().text, "B:");
    EXPECT_EQ(settings.default_drive, 2);
}

TEST_F(SettingsFile, DamagedFilesAreRefusedAfterEscAndTheDefaultsApply) {
    change_setting(&Settings::clock_active, false);
    const std::string good = settings_image();
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"31 bytes", good.substr(0, 31)},
        {"checksum off by one", settings_image([](uint8_t* d) { ++d[30]; })},
    };
    for (const Case& c : cases) {
        write_home_file("QM_CNFG.CFG", c.bytes);
        replace_settings(DEFAULT_SETTINGS);
        change_setting(&Settings::clock_active, true);
        change_setting(&Settings::mouse_h_resolution, 5);
        headless_push_text("x\x1b"); // only Esc ends the wait
        testing::internal::CaptureStdout();
        load_settings();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "The configuration file is destroyed. Hit Esc.\n") << c.what;
        EXPECT_EQ(headless_keys_left(), 0) << c.what;
        EXPECT_TRUE(settings.clock_active) << c.what << ": nothing taken from the file";
        EXPECT_EQ(settings.mouse_h_resolution, 5) << c.what << ": nothing taken from the file";
        EXPECT_EQ(read_home_file("QM_CNFG.CFG"), c.bytes) << "the file stays as it was";
    }
}

TEST_F(SettingsFile, AnotherMagicWithAMatchingChecksumIsAccepted) {
    change_setting(&Settings::mouse_h_resolution, 33);
    write_home_file("QM_CNFG.CFG", settings_image([](uint8_t* d) {
                        // Raises the first byte by one and then renews the sum, low byte in d[30]
                        // and high byte in d[31]. The load succeeds, so the checksum decides and
                        // not the magic.
                        d[0] = 'W';
                        uint16_t sum = 0;
                        for (int n = 0; n < 15; ++n) {
                            sum = static_cast<uint16_t>(sum + load_16(d + n * 2));
                        }
                        d[30] = static_cast<uint8_t>(sum);
                        d[31] = static_cast<uint8_t>(sum >> 8);
                    }));
    replace_settings(DEFAULT_SETTINGS);
    load_settings();
    EXPECT_EQ(settings.mouse_h_resolution, 33);
}

TEST_F(SettingsFile, ADriveThatIsGoneAndAMouseThatIsAbsentAreCorrected) {
    change_setting(&Settings::default_drive, 7);
    change_setting(&Settings::mouse_active, true);
    write_home_file("QM_CNFG.CFG", settings_image());
    Equipment without_mouse = equipment;
    without_mouse.mouse_present = false;
    set_equipment(without_mouse);
    load_settings();
    EXPECT_EQ(current_drive, 1);
    EXPECT_STREQ(current_drive_text().text, "A:");
    EXPECT_FALSE(settings.mouse_active);
}

TEST_F(SettingsFile, WithoutAFileTheSettingsInForceStaySilently) {
    replace_settings(DEFAULT_SETTINGS);
    change_setting(&Settings::clock_active, false);
    change_setting(&Settings::mouse_h_resolution, 7);
    testing::internal::CaptureStdout();
    load_settings();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(settings.clock_active);
    EXPECT_EQ(settings.mouse_h_resolution, 7);
    EXPECT_TRUE(settings.mouse_active) << "a present mouse stays on";
    EXPECT_EQ(current_drive, 1);
}

} // namespace
