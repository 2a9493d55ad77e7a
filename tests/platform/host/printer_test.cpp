#include "platform/host/host_state.h"
#include "platform/host/printer.h"
#include "support/headless_session.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Short enough for a quick suite; the commands below would otherwise run for 20 s.
constexpr int SHORT_LIMIT_MS = 300;
// The limit, the grace before a kill and plenty of room for a loaded machine, all well
// under the 20 s that an unbounded wait would take.
constexpr auto ENDS_WITHIN = std::chrono::seconds(6);
// Several pipe buffers: a command that stops reading fills the pipe well before the end.
constexpr size_t LARGE_REPORT = 1 << 20;
constexpr size_t SMALL_REPORT = 1000;
constexpr uint32_t CHUNK = 262144;

struct PrinterTest : HeadlessSession {
    std::string pid_file;

    void SetUp() override {
        HeadlessSession::SetUp();
        pid_file = home + "printer.pid";
        set_printer_time_limit_for_tests(SHORT_LIMIT_MS);
    }
    void TearDown() override {
        host_state().reset();
        unsetenv("TAMSOLIN_PRINTER");
        HeadlessSession::TearDown();
    }

    // The command's shell writes its process id first, then runs `rest` in its place.
    void use_printer(const std::string& rest) const {
        std::string command = "echo $$ > '" + pid_file + "'; " + rest;
        setenv("TAMSOLIN_PRINTER", command.c_str(), 1);
    }

    // Sends `size` bytes in report-sized writes and ends the job; false as soon as a
    // write is refused, as the reports do.
    bool print(size_t size) const {
        std::remove(pid_file.c_str());
        if (!printer_start_job()) {
            return false;
        }
        wait_for_command_start();
        std::vector<char> report(size, 'x');
        bool taken = true;
        for (size_t at = 0; taken && at < size; at += CHUNK) {
            size_t count = std::min<size_t>(CHUNK, size - at);
            taken = printer_write(report.data() + at, static_cast<uint32_t>(count));
        }
        return printer_end_job() && taken;
    }

    // So that a slow start on a loaded machine does not count against the limit.
    void wait_for_command_start() const {
        Clock::time_point until = Clock::now() + std::chrono::seconds(5);
        while (command_pid() <= 0 && Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    pid_t command_pid() const {
        std::ifstream in(pid_file);
        long pid = 0;
        in >> pid;
        return static_cast<pid_t>(pid);
    }
};

bool process_gone(pid_t pid) {
    return kill(pid, 0) != 0 && errno == ESRCH;
}

TEST_F(PrinterTest, ACommandThatStopsTakingTheReportIsEndedWithinTheLimit) {
    struct Case {
        const char* command;
        size_t size;
        const char* why;
    };
    const Case cases[] = {
        {"exec sleep 20", LARGE_REPORT, "never reads: the pipe fills"},
        {"head -c 100 >/dev/null; exec sleep 20", LARGE_REPORT, "reads a little, then stops"},
        {"exec sleep 20", SMALL_REPORT, "the report fits the pipe, the command never ends"},
        {"cat >/dev/null; exec sleep 20", LARGE_REPORT, "takes everything, never ends"},
        {"trap '' TERM; cat >/dev/null; sleep 20", LARGE_REPORT, "deaf to the request to end"},
    };
    for (const Case& c : cases) {
        use_printer(c.command);
        Clock::time_point start = Clock::now();
        EXPECT_FALSE(print(c.size)) << c.why << ": a report cut short is never printed";
        EXPECT_LT(Clock::now() - start, ENDS_WITHIN) << c.why;
        pid_t pid = command_pid();
        ASSERT_GT(pid, 0) << c.why;
        EXPECT_TRUE(process_gone(pid)) << c.why << ": the command is ended and reaped";
    }
}

// Gone, or a zombie that its new parent has yet to reap; the kill takes effect within
// moments, so this looks for a bounded while.
bool stops_running(pid_t pid) {
    Clock::time_point until = Clock::now() + std::chrono::seconds(2);
    while (true) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string pid_field, name, state;
        if (!(stat >> pid_field >> name >> state) || state == "Z") {
            return true;
        }
        if (Clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST_F(PrinterTest, ACommandStartedInTheBackgroundByThePrinterIsEndedWithIt) {
    // The shell waits for a child of its own, which the job's end must reach too.
    std::string sleeper_file = home + "sleeper.pid";
    use_printer("sleep 20 & echo $! > '" + sleeper_file + "'; wait");
    EXPECT_FALSE(print(SMALL_REPORT));
    std::ifstream in(sleeper_file);
    long sleeper = 0;
    in >> sleeper;
    ASSERT_GT(sleeper, 0);
    EXPECT_TRUE(stops_running(static_cast<pid_t>(sleeper))) << "the background sleep still runs";
}

TEST_F(PrinterTest, ACommandThatTakesEverythingPrintsAndOneThatFailsDoesNot) {
    struct Case {
        const char* command;
        bool printed;
    };
    const Case cases[] = {
        {"cat >/dev/null", true},
        {"false", false},
        {"cat >/dev/null; exit 2", false},
    };
    for (const Case& c : cases) {
        use_printer(c.command);
        Clock::time_point start = Clock::now();
        EXPECT_EQ(print(LARGE_REPORT), c.printed) << c.command;
        EXPECT_LT(Clock::now() - start, ENDS_WITHIN) << c.command;
        EXPECT_TRUE(process_gone(command_pid())) << c.command;
    }
}

TEST_F(PrinterTest, AJobAfterAnEndedOneStartsAfresh) {
    use_printer("exec sleep 20");
    EXPECT_FALSE(print(LARGE_REPORT));
    use_printer("cat >/dev/null");
    EXPECT_TRUE(print(SMALL_REPORT)) << "nothing of the ended job is left over";
}

} // namespace
