// Saving the settings failing at every call of the file layer in turn (a full disk at quit
// among them): the settings file is the old one or the new one, 32 bytes with its checksum,
// and no work file is left beside it.
#include "catalog/catalogue_lock.h"
#include "catalog/data_paths.h"
#include "config_menu/settings_saving.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "support/fault_loop.h"
#include "support/headless_session.h"
#include "tui/dialogs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

namespace {

using SettingsSafety = HeadlessSession;

std::string encoded_settings() {
    uint8_t data[SETTINGS_FILE_SIZE];
    encode_settings_file(data);
    return std::string(reinterpret_cast<char*>(data), SETTINGS_FILE_SIZE);
}

// The lock file, made by the first change, stays as every program's.
std::set<std::string> folder_names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename() != LOCK_FILE_NAME) {
            names.insert(entry.path().filename().string());
        }
    }
    return names;
}

TEST_F(SettingsSafety, FailingAtEveryCallTheFileIsTheOldOneOrTheNewOne) {
    change_setting(&Settings::clock_active, true);
    const std::string old_file = encoded_settings();
    write_home_file("QM_CNFG.CFG", old_file);
    change_setting(&Settings::clock_active, false);
    change_setting(&Settings::mouse_h_resolution, 120);
    const std::string new_file = encoded_settings();
    const std::set<std::string> names = folder_names(home);
    FaultCommand command{
        .prepare =
            [&] {
                write_home_file("QM_CNFG.CFG", old_file);
                show_main_hints(); // the bottom line as the menu leaves it
            },
        .run = save_settings,
        .check =
            [&](const std::string& what) {
                std::string now = read_home_file("QM_CNFG.CFG");
                EXPECT_TRUE(now == old_file || now == new_file) << what;
                EXPECT_EQ(folder_names(home), names) << what << ": a work file is left";
                return now == new_file;
            },
    };
    FaultFigures figures = inject_every_failure(command, host_file_points());
    RecordProperty("failure_points", figures.injected);
    std::printf("%d failure points injected, the user told of %d\n", figures.injected,
                figures.told);
    EXPECT_GT(figures.injected, 0);
}

// The same file written through a link would change the link's target: it is replaced.
TEST_F(SettingsSafety, ALinkInThePlaceOfTheFileIsReplacedNotWrittenThrough) {
    write_home_file("elsewhere", "keep me");
    std::filesystem::create_symlink(home + "elsewhere", home + "QM_CNFG.CFG");
    save_settings();
    EXPECT_EQ(read_home_file("elsewhere"), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(home + "QM_CNFG.CFG"));
    EXPECT_EQ(read_home_file("QM_CNFG.CFG"), encoded_settings());
}

} // namespace
