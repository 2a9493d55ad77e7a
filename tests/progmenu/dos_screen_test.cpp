#include "platform/terminal/keyboard.h"
#include "platform/terminal/video.h"
#include "progmenu/dos_screen.h"
#include "support/headless_session.h"
#include "support/key_script.h"
#include "tui/dialogs.h"
#include "tui/screen.h"
#include "tui/screen_snapshot.h"
#include "tui/window.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

struct DosScreen : HeadlessSession {
    std::vector<std::string> seen;
    std::string old_comspec;

    void SetUp() override {
        HeadlessSession::SetUp();
        const char* comspec = std::getenv("COMSPEC");
        old_comspec = comspec ? comspec : "";
        for (int i = 0; i < 80 * 24; ++i) {
            put_cell(i % 80, i / 80, 'd', 0x07);
        }
        video_set_cursor(0, 24); // on the empty last line
        keep_dos_screen(save_screen());
        fill_screen_pattern();
        set_status(StatusIndicator::READY);
    }
    void TearDown() override {
        old_comspec.empty() ? unsetenv("COMSPEC") : setenv("COMSPEC", old_comspec.c_str(), 1);
        unsetenv("PROMPT");
        unsetenv("PS1");
        restore_screen(take_dos_screen());
        HeadlessSession::TearDown();
    }
    void look(int row) {
        headless_push_action([this, row] { seen.push_back(row_text(row)); });
    }
};

TEST_F(DosScreen, ShowsTheDosScreenUntilEnterAndPutsOursBack) {
    ScreenBytes before = screen_bytes();
    look(5);
    type_key(KEY_ESC);
    type_key(KEY_F10);
    look(5);
    type_key(KEY_ENTER);
    show_dos_screen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::string(80, 'd'));
    EXPECT_EQ(seen[1], std::string(80, 'd')) << "Esc and F10 leave it shown";
    EXPECT_EQ(screen_bytes(), before);
    EXPECT_EQ(kept_dos_screen()[4], 'd') << "the DOS screen is kept for the next time";
}

TEST_F(DosScreen, TheShellGetsThePromptAndFailuresAreNamed) {
    write_home_file("fakesh",
                    "#!/bin/sh\nprintf '%s|%s' \"$PROMPT\" \"$PS1\" > " + home + "prompt.txt\n");
    chmod((home + "fakesh").c_str(), 0755);
    setenv("COMSPEC", (home + "fakesh").c_str(), 1);
    ScreenBytes before = screen_bytes();
    dos_shell();
    EXPECT_EQ(read_home_file("prompt.txt"), "Write 'exit' to return to Tamsolin$_$p$g|"
                                            "Write 'exit' to return to Tamsolin\n$PWD>");
    EXPECT_EQ(screen_bytes(), before) << "no Enter step after the shell";
    auto dos_row = [](int row) {
        std::string text;
        for (int col = 0; col < 35; ++col) {
            text += static_cast<char>(kept_dos_screen()[4 + (row * 80 + col) * 2]);
        }
        return text;
    };
    EXPECT_EQ(dos_row(21), std::string(35, 'd'));
    EXPECT_EQ(dos_row(22), std::string(35, ' ')) << "an empty line, then the reminder";
    EXPECT_EQ(dos_row(23), "Type 'exit' to return to Tamsolin. ");
    EXPECT_EQ(read_home_file("QM_CNFG.CFG").size(), 32u);

    struct Case {
        std::string comspec;
        std::string message;
    };
    const Case cases[] = {
        {"/no/such/shell", "Cannot find /no/such/shell !"},
        {"/" + std::string(58, 'x'), "Cannot find command.com !"},
        {"/dev/null", "Cannot run command.com !"}, // there, but no program
    };
    for (const Case& c : cases) {
        seen.clear();
        setenv("COMSPEC", c.comspec.c_str(), 1);
        look(11);
        type_key(KEY_ENTER);
        dos_shell();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_NE(seen[0].find(c.message), std::string::npos) << seen[0];
    }
}

} // namespace
