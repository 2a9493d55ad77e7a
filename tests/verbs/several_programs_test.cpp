// Two `register --first-id` batches of 100 images at once on one catalogue, on disjoint
// images and on the same images (the second batch going through them backwards, so that the
// two meet), five runs each. After each run an independent reader of the files finds every
// image registered once with all its files, nothing doubled, nothing without its disk, no
// orphaned hash, no journal and no marker on two images; and the next start opens the
// catalogue.
#include "catalog/catalogue_lock.h"
#include "catalog/change_journal.h"
#include "catalog/data_paths.h"
#include "catalog/records.h"
#include "several_programs.h"
#include "support/other_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

namespace {

constexpr int BATCH = 100;
constexpr int RUNS = 5;

struct Summary {
    int registered = 0;
    int skipped = 0;
    int failed = 0;
};

Summary summary_of(const std::string& err) {
    std::smatch found;
    std::string last = last_line(err);
    Summary summary;
    if (std::regex_search(last, found,
                          std::regex("(\\d+) registered, (\\d+) skipped as already registered, "
                                     "(\\d+) failed"))) {
        summary = {std::stoi(found[1]), std::stoi(found[2]), std::stoi(found[3])};
    } else {
        summary.failed = -1; // no summary: the batch did not end as it should
    }
    return summary;
}

TEST(SeveralPrograms, TwoBatchesAtOnceRegisterEveryImageOnceAndLoseNothing) {
    ManyImages many(2 * BATCH);
    struct Case {
        const char* what;
        int second_from; // the second batch's images: [second_from, second_from + BATCH)
        int images;      // how many images the two register between them
        const char* options;
    };
    const Case cases[] = {
        {"disjoint images", BATCH, 2 * BATCH, ""},
        {"the same images", 0, BATCH, ""},
        // No marker tells the other batch: the remembered sources do.
        {"the same images without markers", 0, BATCH, " --no-marker"},
    };
    for (const Case& c : cases) {
        for (int run = 0; run < RUNS; ++run) {
            SCOPED_TRACE(std::string(c.what) + ", run " + std::to_string(run));
            many.restore();
            std::string options = c.options;
            std::vector<Ran> ran = run_at_once(
                many.verbs, {"register --first-id A001" + options + many.image_words(0, BATCH),
                             "register --first-id B001" + options +
                                 many.image_words(c.second_from, c.second_from + BATCH, true)});
            Summary first = summary_of(ran[0].err);
            Summary second = summary_of(ran[1].err);
            EXPECT_EQ(first.failed, 0) << ran[0].err;
            EXPECT_EQ(second.failed, 0) << ran[1].err;
            EXPECT_EQ(first.registered + second.registered, c.images);
            EXPECT_EQ(first.skipped + second.skipped, 2 * BATCH - c.images);
            std::vector<std::string> registered = many.image_paths(0, c.images);
            EXPECT_EQ(many.check(registered, options.empty()), "clean");
            VerbResult next = many.verbs.run("disks --format csv");
            EXPECT_EQ(next.code, 0) << next.err;
        }
    }
}

} // namespace

namespace {

// A committed journal whose new disk record lies past the end of QM_DISKS.DAT cannot be
// completed: the start sets it aside under a dated name with one line and goes on, and the
// next Optimize clears what it left.
TEST(SeveralPrograms, AJournalThatCannotBeCompletedIsSetAsideAndTheStartGoesOn) {
    VerbHome verbs;
    DiskReplacement change;
    copy_text_field(change.disk_id, "AB", DISK_ID_SIZE);
    change.state = JournalState::COMMITTED;
    change.new_disk_slot = 7;
    DiskRecord record{};
    copy_text_field(record.disk_id, "AB", DISK_ID_SIZE);
    encode_disk_record(record, change.new_disk);
    std::vector<uint8_t> journal = encode_journal(change);
    std::ofstream(verbs.home + "QM_JRNL.DAT", std::ios::binary)
        .write(reinterpret_cast<const char*>(journal.data()),
               static_cast<std::streamsize>(journal.size()));
    for (const char* start : {"disks", "files"}) {
        VerbResult listed = verbs.run(start);
        EXPECT_EQ(listed.code, 0) << listed.err;
        if (std::string(start) == "disks") {
            EXPECT_TRUE(std::regex_search(
                listed.err,
                std::regex("^The unfinished change in .*QM_JRNL.DAT cannot be "
                           "completed; it is kept as .*QM_JRNL-\\d{8}-\\d{6}\\.DAT\n$")))
                << listed.err;
        } else {
            EXPECT_EQ(listed.err, "") << "set aside once";
        }
    }
    EXPECT_FALSE(std::filesystem::exists(verbs.home + "QM_JRNL.DAT"));
    size_t aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(verbs.home)) {
        aside += entry.path().filename().string().starts_with("QM_JRNL-");
    }
    EXPECT_EQ(aside, 1u);
}

} // namespace

namespace {

// A verb waits for another program's change as long as --wait lets it, saying so, then
// ends with exit code 1 and the holder's process number; once the holder is killed the
// next one goes on at once.
TEST(SeveralPrograms, AVerbWaitsAsLongAsItIsToldAndNamesTheHolder) {
    ManyImages many(1);
    set_program_paths(many.verbs.home);
    std::string image = many.image_paths(0, 1)[0];
    struct Case {
        const char* what;
        std::function<void()> hold;
        std::string command;
        std::string last;
    };
    const Case cases[] = {
        {"a registration beside another", [] { static DiskEntryLock held; },
         "register --wait 0 --first-id A001 " + shell_quote(image), "0 registered"},
        {"a listing beside a change", [] { static CatalogueChangeLock held; }, "files --wait 1",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OtherProgram holder(c.hold);
        std::string pid = std::to_string(holder.pid);
        VerbResult busy = many.verbs.run(c.command);
        EXPECT_EQ(busy.code, 1);
        EXPECT_NE(busy.err.find("waiting for the catalogue: process " + pid + " is using it"),
                  std::string::npos)
            << busy.err;
        EXPECT_NE(busy.err.find("the catalogue is busy: process " + pid + " holds it"),
                  std::string::npos)
            << busy.err;
        EXPECT_NE(last_line(busy.err).find(c.last), std::string::npos) << busy.err;
        holder.end();
        VerbResult free = many.verbs.run(c.command);
        EXPECT_EQ(free.code, 0) << free.err;
    }
    EXPECT_EQ(many.check({image}), "clean");
}

} // namespace
