// The lists in the real terminal: a damaged catalogue file, and what one cursor move costs on
// the wire.
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>

namespace {

const char* const MENU_SHOWN = "Show the list of all registered diskettes";
const char* const HINTS_SHOWN = "F3 Execute    F10 Quit"; // dialogs hide them while open

// A file that does not exist yet counts as empty, so callers can start measuring before the first
// byte arrives.
size_t file_size(const std::string& path) {
    std::error_code missing;
    auto size = std::filesystem::file_size(path, missing);
    return missing ? 0 : static_cast<size_t>(size);
}

// The size of a growing file once it has grown past `beyond` and then stayed the same for
// `quiet_ms`; gives up after a few seconds.
size_t settled_size(const std::string& path, size_t beyond, int quiet_ms) {
    using namespace std::chrono;
    // Reaching the deadline is not reported: the caller gets the size seen last and has to judge
    // it.
    auto deadline = steady_clock::now() + seconds(5);
    size_t size = file_size(path);
    auto changed = steady_clock::now();
    while (steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(20));
        size_t now = file_size(path);
        if (now != size) {
            // Each change restarts the quiet period, so a pause shorter than `quiet_ms` does not
            // end the measurement halfway through an update.
            size = now;
            changed = steady_clock::now();
        } else if (size >= beyond && steady_clock::now() - changed >= milliseconds(quiet_ms)) {
            break;
        }
    }
    return size;
}

TEST(ListsInTerminal, AnUnreadableCatalogueFileIsADiskErrorAndTheMenuComesBack) {
    struct Case {
        const char* file;
        std::string bytes;
        const char* item_key;
        const char* item_help;
    };
    const Case cases[] = {
        {"QM_DISKS.DAT", disk_record("AB", 1440, 362496, "Whole record"), "l",
         "Show the list of all registered diskettes"},
        {"QM_FILES.DAT", file_record("README.TXT", 28, "AB"), "a",
         "Show the list of all files in the database"},
    };
    for (const Case& c : cases) {
        ScratchHome scratch;
        const std::string& home = scratch.path;
        // The program starts with a sound file, so the error can only arise when the list is
        // opened later.
        write_file(home + c.file, c.bytes);
        TmuxSession tmux(home, "TAMSOLIN_MOUSE=0");
        ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << c.file << "\n" << tmux.screen();
        // Replaced by a folder behind the program's back: opened, but every read fails.
        std::filesystem::remove(home + c.file);
        std::filesystem::create_directory(home + c.file);
        tmux.keys(c.item_key);
        ASSERT_TRUE(tmux.wait_for(" Disk operation error !")) << c.file << "\n" << tmux.screen();
        tmux.keys("Enter");
        ASSERT_TRUE(tmux.wait_for("Nothing was found in the database !")) << c.file << "\n"
                                                                          << tmux.screen();
        tmux.keys("Enter");
        ASSERT_TRUE(tmux.wait_for(HINTS_SHOWN)) << c.file << "\n" << tmux.screen();
        // rfind from position 0 is a prefix test. The help on the bottom row shows that the menu
        // came back on the same item.
        EXPECT_EQ(tmux.line(24).rfind(c.item_help, 0), 0u) << c.file << "\n" << tmux.screen();
        EXPECT_EQ(tmux.screen().find("Disk operation error"), std::string::npos) << c.file;
        EXPECT_EQ(tmux.wait_exit(300), -1) << c.file << ": still running";

        tmux.keys("F10");
        ASSERT_TRUE(tmux.wait_for("Are you sure ?")) << c.file << "\n" << tmux.screen();
        tmux.keys("y");
        EXPECT_EQ(tmux.wait_exit(), 0) << c.file;
        EXPECT_TRUE(std::filesystem::is_directory(home + c.file)) << c.file << " is left as it was";
    }
}

TEST(ListsInTerminal, OneDownInsideAPageSendsOnlyTheTwoRowsThatChange) {
    ScratchHome scratch;
    const std::string& home = scratch.path;
    write_file(home + "QM_CNFG.CFG", settings_without_clock());
    write_file(home + "QM_DISKS.DAT", disk_record("AB", 1440, 362496, "Letters"));
    std::string files;
    for (const char* name : {"README.TXT", "NOTES.DOC", "GAME.EXE", "PICTURE.PCX", "LETTER.TXT"}) {
        files += file_record(name, 28, "AB");
    }
    write_file(home + "QM_FILES.DAT", files);
    TmuxSession tmux(home, "TAMSOLIN_MOUSE=0");
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    // A clock would add bytes of its own to the stream measured below.
    EXPECT_EQ(tmux.line(0).find(':'), std::string::npos) << "no clock\n" << tmux.line(0);
    tmux.keys("a");
    ASSERT_TRUE(tmux.wait_for("letter  .txt")) << tmux.screen();
    // The first file is on row 4, so one Down moves to "notes.doc" on row 5 without scrolling.
    ASSERT_NE(tmux.line(4).find("readme  .txt"), std::string::npos) << tmux.screen();

    std::string stream = home + "terminal-stream.bin";
    tmux.pipe_output(stream);
    size_t before = settled_size(stream, 0, 400);
    EXPECT_EQ(before, 0u) << "a program waiting for a key sends nothing";
    tmux.keys("Down");
    // Asking for at least one more byte keeps the quiet time before the program answers from
    // counting as the end of its output.
    size_t after = settled_size(stream, before + 1, 300);
    tmux.pipe_output("");

    std::string sent = read_file(stream).substr(before);
    EXPECT_GT(sent.size(), 0u);
    EXPECT_LT(sent.size(), 600u) << sent;
    // The file is read after the pipe was closed, so equal sizes show that nothing arrived late.
    EXPECT_EQ(after - before, sent.size());
    EXPECT_NE(sent.find("readme  .txt"), std::string::npos) << "the row left\n" << sent;
    EXPECT_NE(sent.find("notes   .doc"), std::string::npos) << "the row reached\n" << sent;
    // Other files, the column title and the frame must not be sent again; any of them in the
    // stream means that more than two rows were repainted.
    for (const char* untouched : {"game", "picture", "letter", "Name", "\u2550"}) {
        EXPECT_EQ(sent.find(untouched), std::string::npos) << untouched << "\n" << sent;
    }
    EXPECT_NE(tmux.line(5).find("notes   .doc"), std::string::npos) << tmux.screen();

    tmux.keys("F10");
    ASSERT_TRUE(tmux.wait_for("Are you sure ?")) << tmux.screen();
    tmux.keys("y");
    EXPECT_EQ(tmux.wait_exit(), 0);
}

constexpr size_t SCROLL_STEP_BUDGET = 300;
// A full redraw sends at least one byte for each cell, which makes this a lower bound to wait for.
constexpr size_t VIDEO_CELLS = 80 * 25;

constexpr int FILE_COUNT = 3000;
// A key whose bytes are counted is followed by a long quiet, so that the count holds all of
// them and the next count starts after them; a key that only moves the list on needs its
// screen drawn, and the key before a counted one then waits the long quiet too.
constexpr int COUNTED_QUIET_MS = 150;
constexpr int MOVING_QUIET_MS = 40;

// Names in ascending order that differ from their neighbours' as real ones do; `shown` in
// the list's lower case with the blanks of its columns.
std::string file_name(int index, bool shown = false) {
    const char* const EXTENSIONS[] = {"TXT", "EXE", "COM", "DOC", "PAK", "ZIP", "BAS"};
    std::string name;
    // The first three letters are the index in base 26, highest place first, which keeps the names
    // ascending: 0 gives AAA, 1 gives AAB, 26 gives ABA. They repeat from 17576 on, far above
    // FILE_COUNT.
    for (int place = 0, rest = index; place < 3; ++place, rest /= 26) {
        name.insert(name.begin(), static_cast<char>('A' + rest % 26));
    }
    // Five more letters come from a hash of the index, so neighbouring rows differ in many cells.
    // Index 0 gives AAADDESK.TXT.
    for (uint32_t hash = static_cast<uint32_t>(index + 1) * 2654435761u; name.size() < 8;
         hash /= 26) {
        name += static_cast<char>('A' + hash % 26);
    }
    name += std::string(".") + EXTENSIONS[index % 7];
    if (shown) {
        for (char& ch : name) {
            // tolower needs a value in the range of unsigned char; a negative char would be
            // undefined.
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
    }
    return name;
}

// A catalogue of a few thousand files shown in Show all.
struct ScrollingList {
    // The order of these members matters. The path must exist before `stream` and `tmux` use it,
    // and the session is destroyed before the scratch home.
    ScratchHome scratch;
    std::string stream = scratch.path + "terminal-stream.bin";
    TmuxSession tmux;

    explicit ScrollingList(const std::string& env)
        : tmux(prepared(scratch.path), "TAMSOLIN_MOUSE=0 " + env) {}
    static const std::string& prepared(const std::string& home) {
        write_file(home + "QM_CNFG.CFG", settings_without_clock());
        write_file(home + "QM_DISKS.DAT", disk_record("AB", 1440, 362496, "Many files"));
        std::string files;
        for (int i = 0; i < FILE_COUNT; ++i) {
            files += file_record(file_name(i), static_cast<uint32_t>(i * 7919 % 999983), "AB");
        }
        write_file(home + "QM_FILES.DAT", files);
        return home;
    }
    // What the stream held when it last fell quiet: each key's own settle is the next one's
    // start, so one wait per key.
    size_t settled = 0;

    // Starts recording what the program sends, once the screen is quiet.
    void record() {
        tmux.pipe_output(stream);
        settled = settled_size(stream, 0, COUNTED_QUIET_MS);
    }
    // The bytes one key sends to the terminal, up to the screen settling again.
    size_t bytes_of_key(const char* key, int quiet_ms = COUNTED_QUIET_MS) {
        size_t before = settled;
        tmux.keys(key);
        settled = settled_size(stream, before + 1, quiet_ms);
        return settled - before;
    }
    // Waits for the long quiet after keys that only moved the list on.
    void settle() { settled = settled_size(stream, settled, COUNTED_QUIET_MS); }
};

// Scrolls ten rows down past the page's foot and ten up past its head, each step within
// the byte budget; what the terminal shows then equals a full redraw of the screen.
void scroll_and_compare(const std::string& env, size_t budget) {
    ScrollingList list(env);
    TmuxSession& tmux = list.tmux;
    ASSERT_TRUE(tmux.wait_for(MENU_SHOWN)) << tmux.screen();
    tmux.keys("a");
    const std::string first = file_name(0, true);
    ASSERT_TRUE(tmux.wait_for(first)) << tmux.screen();
    list.record();
    int page_rows = 0;
    for (; tmux.screen().find(first) != std::string::npos && page_rows < 40; ++page_rows) {
        list.bytes_of_key("Down", MOVING_QUIET_MS);
    }
    ASSERT_GT(page_rows, 5) << tmux.screen();
    list.settle();
    for (int step = 0; step < 10; ++step) {
        EXPECT_LE(list.bytes_of_key("Down"), budget) << env << " Down " << step;
    }
    for (int step = 0; step < page_rows + 10; ++step) {
        size_t sent =
            list.bytes_of_key("Up", step + 1 < page_rows ? MOVING_QUIET_MS : COUNTED_QUIET_MS);
        if (step >= page_rows) {
            EXPECT_LE(sent, budget) << env << " Up " << step;
        }
    }
    std::string scrolled = tmux.screen_with_colours();
    // A resize redraws every cell from the screen buffer.
    tmux.resize(81, 25);
    size_t grown = settled_size(list.stream, list.settled + 1, 200);
    tmux.resize(80, 25);
    settled_size(list.stream, grown + VIDEO_CELLS, 300);
    tmux.pipe_output("");
    EXPECT_EQ(tmux.screen_with_colours(), scrolled) << env;
    EXPECT_NE(scrolled.find(file_name(10, true)), std::string::npos) << scrolled;
    quit(tmux);
}

TEST(ListsInTerminal, ScrollingByOneRowSendsFewBytesAndStaysExact) {
    scroll_and_compare("", SCROLL_STEP_BUDGET);
}

TEST(ListsInTerminal, WithoutScrollingRegionsTheListIsRepaintedExactly) {
    // Repainting the rows costs more than scrolling them, so each step may take 900 bytes here
    // instead of 300.
    scroll_and_compare("TERM=ansi", 3 * SCROLL_STEP_BUDGET);
}

} // namespace
