// Every verb of the table reaches the program's usage line and --help, answers its own
// --help, and is described in the manual page and the README.
#include "support/fat_tools.h"
#include "verb_run.h"
#include "verbs/verbs.h"

#include <gtest/gtest.h>

namespace {

bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The text of one section of the manual page source, from its .SH line to the next.
std::string man_page_section(const std::string& title) {
    std::string page = read_host_file(TAMSOLIN_SOURCE_DIR "/doc/tamsolin.1.in");
    size_t start = page.find(".SH " + title + "\n");
    EXPECT_NE(start, std::string::npos) << title;
    if (start == std::string::npos) {
        return "";
    }
    size_t end = page.find("\n.SH ", start + 1);
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(VerbTable, EveryVerbIsInTheUsageTheHelpTheManualPageAndTheReadme) {
    VerbHome home;
    VerbResult help = home.run("--help");
    ASSERT_EQ(help.code, 0) << help.err;
    size_t usage_end = help.out.find("\n\n");
    ASSERT_NE(usage_end, std::string::npos) << help.out;
    std::string usage = help.out.substr(0, usage_end);
    VerbResult wrong = home.run("--bogus");
    EXPECT_EQ(wrong.code, 64);
    std::string man_verbs = man_page_section("VERBS");
    std::string readme = read_host_file(TAMSOLIN_SOURCE_DIR "/README.md");
    ASSERT_FALSE(verbs().empty());
    for (const Verb& verb : verbs()) {
        std::string name = verb.name;
        std::string use = "tamsolin " + name + " " + verb.example;
        EXPECT_TRUE(holds(usage, " " + name + " ")) << name << "\n" << usage;
        EXPECT_TRUE(holds(wrong.err, " " + name + " ")) << name << "\n" << wrong.err;
        EXPECT_TRUE(holds(help.out, "\n  " + name + " ")) << name << "\n" << help.out;
        EXPECT_TRUE(holds(help.out, use + "\n")) << name << "\n" << help.out;
        EXPECT_TRUE(holds(man_verbs, "\n.TP\n.B " + name + "\n")) << name << "\n" << man_verbs;
        EXPECT_TRUE(holds(readme, "`tamsolin " + name)) << name;

        VerbResult own = home.run(name + " --help");
        EXPECT_EQ(own.code, 0) << name << "\n" << own.err;
        EXPECT_TRUE(holds(own.out, "Example: " + use)) << name << "\n" << own.out;
    }
}

} // namespace
