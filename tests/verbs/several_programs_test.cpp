// Two `register --first-id` batches of 100 images at once on one catalogue, on disjoint
// images and on the same images (the second batch going through them backwards, so that the
// two meet), five runs each. After each run an independent reader of the files finds every
// image registered once with all its files, nothing doubled, nothing without its disk, no
// orphaned hash, no journal and no marker on two images; and the next start opens the
// catalogue.
#include "catalog/change_journal.h"
#include "catalog/records.h"
#include "several_programs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
    };
    const Case cases[] = {
        {"disjoint images", BATCH, 2 * BATCH},
        {"the same images", 0, BATCH},
    };
    for (const Case& c : cases) {
        for (int run = 0; run < RUNS; ++run) {
            SCOPED_TRACE(std::string(c.what) + ", run " + std::to_string(run));
            many.restore();
            std::vector<Ran> ran = run_at_once(
                many.verbs, {"register --first-id A001" + many.image_words(0, BATCH),
                             "register --first-id B001" +
                                 many.image_words(c.second_from, c.second_from + BATCH, true)});
            Summary first = summary_of(ran[0].err);
            Summary second = summary_of(ran[1].err);
            EXPECT_EQ(first.failed, 0) << ran[0].err;
            EXPECT_EQ(second.failed, 0) << ran[1].err;
            EXPECT_EQ(first.registered + second.registered, c.images);
            EXPECT_EQ(first.skipped + second.skipped, 2 * BATCH - c.images);
            std::vector<std::string> registered = many.image_paths(0, c.images);
            EXPECT_EQ(many.check(registered), "clean");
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
    change.state = JournalState::committed;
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
