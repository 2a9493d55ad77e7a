#include "archive/archive_tools.h"
#include "catalog/archive_index.h"
#include "catalog/catalogue_lock.h"
#include "catalog/data_paths.h"
#include "catalog/side_file.h"
#include "platform/disk/medium/injected_faults.h"
#include "support/fat_tools.h"
#include "verb_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

namespace {

// A member as a list names it: disk, archive path, name inside it ("/" between folders),
// original size and date.
using MemberRow = std::tuple<std::string, std::string, std::string, int64_t, std::string>;

std::string slashes(std::string path) {
    for (char& c : path) {
        c = c == '\\' ? '/' : c;
    }
    return path;
}

std::string date_text(const ListedMember& member) {
    char text[sizeof "1993-01-01"];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", member.year, member.month, member.day);
    return text;
}

// The archives of the collection, each made once by its own tool from the sample files, and
// the images that hold them, some in folders.
struct ArchiveCollection : ::testing::Test {
    VerbHome verbs;
    std::string work = verbs.dir.path + "work/";
    // What the outside tools list of every archive put on a disk: the expected rows.
    std::set<MemberRow> expected;

    void SetUp() override {
        std::filesystem::create_directories(work + "dir/sub");
        make_sample_files(work);
        write_file(work + "dir/sub/NESTED.TXT", "inside a folder\n");
        run_command("touch -d '1994-05-06 07:08' " + shell_quote(work + "dir/sub/NESTED.TXT"));
    }

    void in_work(const std::string& command) {
        run_command("cd " + shell_quote(work) + " && " + command + " > /dev/null 2>&1");
    }

    static std::string samples() {
        std::string list;
        for (const std::string& name : sample_names()) {
            list += " " + name;
        }
        return list;
    }

    // Puts the archive `made` (in work/) on the image as `dos_path` and notes what `listed`
    // says it holds.
    void put(const std::string& image, const std::string& disk, const std::string& made,
             const std::string& dos_path, const std::vector<ListedMember>& listed) {
        ASSERT_FALSE(listed.empty()) << made;
        // Each folder on the way, those there already left as they are.
        for (size_t at = dos_path.find('\\', 1); at != std::string::npos;
             at = dos_path.find('\\', at + 1)) {
            mtools("mmd", image,
                   "-D s ::" + shell_quote(slashes(dos_path.substr(0, at))) + " 2>/dev/null");
        }
        mtools("mcopy", image,
               "-o " + shell_quote(work + made) + " ::" + shell_quote(slashes(dos_path)));
        for (const ListedMember& member : listed) {
            expected.insert(
                {disk, dos_path, slashes(member.name), member.normal, date_text(member)});
        }
    }

    // Every member row of files --in-archives --format json.
    std::set<MemberRow> listed_rows(const std::string& arguments, std::string* err = nullptr) {
        VerbResult result = verbs.run("files --in-archives --format json " + arguments);
        EXPECT_EQ(result.code, 0) << result.err;
        if (err != nullptr) {
            *err = result.err;
        }
        std::set<MemberRow> rows;
        std::istringstream lines(result.out);
        for (std::string line; std::getline(lines, line);) {
            nlohmann::json row = nlohmann::json::parse(line);
            if (row["archive"] != "") {
                rows.insert(
                    {row["disk"], row["archive"], slashes(row["name"]), row["size"], row["date"]});
            }
        }
        return rows;
    }
};

TEST_F(ArchiveCollection, EveryMemberTheToolsListIsFoundAndTheDamagedOnesAreOnlyNoted) {
    in_work("zip -q -X -D -r s.zip" + samples() + " dir");
    in_work("arj a -y s.arj" + samples());
    in_work("lha a0 l0.lzh" + samples());
    in_work("lha a1 l1.lzh" + samples() + " dir/sub/NESTED.TXT");
    in_work("lha a2 l2.lzh" + samples() + " dir/sub/NESTED.TXT");
    in_work("arc a s.arc" + samples());
    write_file(work + "s.zoo", make_zoo({{"README.TXT", std::string(250, 'r'), 1000, 0x1A21},
                                         {"DATA.BIN", std::string(300, 'd'), 300, 0x1C45}}));
    // A ZIP cut short in its second member, an ARJ set over three volumes, a ZIP whose
    // members need a password.
    std::string zip = read_host_file(work + "s.zip");
    write_file(work + "cut.zip", zip.substr(0, 200));
    std::string big;
    uint32_t state = 7;
    for (int i = 0; i < 60000; ++i) {
        state = state * 1103515245u + 12345u;
        big += static_cast<char>(state >> 24);
    }
    write_file(work + "big.bin", big);
    in_work("arj a -y -v20K vol.arj readme.txt big.bin");
    in_work("zip -q -X -D -P secret p.zip readme.txt");
    // A ZIP split over files, as PKZIP spanned diskettes: its last part ends the set.
    write_file(work + "huge.bin", big + big);
    in_work("zip -q -X -s 64k split.zip huge.bin");
    ASSERT_TRUE(std::filesystem::exists(work + "split.z01"));

    std::vector<std::string> images;
    for (int i = 0; i < 3; ++i) {
        images.push_back(verbs.dir.path + "disk" + std::to_string(i) + ".img");
        make_fat_image(images.back(), 1440, 12);
    }
    put(images[0], "T001", "s.zip", "\\GAMES\\S.ZIP", unzip_listing(work + "s.zip"));
    put(images[0], "T001", "s.arj", "\\S.ARJ", arj_listing(work + "s.arj"));
    put(images[0], "T001", "l0.lzh", "\\UTIL\\OLD\\L0.LZH", lha_listing(work + "l0.lzh"));
    put(images[1], "T002", "l1.lzh", "\\L1.LZH", lha_listing(work + "l1.lzh"));
    put(images[1], "T002", "l2.lzh", "\\UTIL\\L2.LZH", lha_listing(work + "l2.lzh"));
    // The viewer reads ARC's headers under the name PAK, as PKPAK wrote them.
    put(images[1], "T002", "s.arc", "\\S.PAK", arc_listing(work + "s.arc"));
    put(images[2], "T003", "s.zoo", "\\S.ZOO", lsar_listing(work + "s.zoo"));
    put(images[2], "T003", "vol.arj", "\\VOL.ARJ", arj_listing(work + "vol.arj"));
    put(images[2], "T003", "vol.a01", "\\VOL.A01", arj_listing(work + "vol.a01"));
    int last = 2;
    while (std::filesystem::exists(work + "vol.a0" + std::to_string(last + 1))) {
        ++last;
    }
    std::string last_volume = "vol.a0" + std::to_string(last);
    put(images[2], "T003", last_volume, "\\VOL.A0" + std::to_string(last),
        arj_listing(work + last_volume));
    put(images[2], "T003", "p.zip", "\\P.ZIP", unzip_listing(work + "p.zip"));
    // A plain copy of a member on another disk, for duplicates.
    mtools("mcopy", images[1], "-m " + shell_quote(work + "readme.txt") + " ::README.TXT");
    // The damaged one lists nothing to compare with: only its note is looked for.
    mtools("mcopy", images[2], shell_quote(work + "cut.zip") + " ::CUT.ZIP");
    mtools("mcopy", images[2], shell_quote(work + "split.zip") + " ::SPLIT.ZIP");

    std::string batch;
    for (const std::string& image : images) {
        batch += " " + shell_quote(image);
    }
    VerbResult registered = verbs.run("register --archives --first-id T001" + batch);
    ASSERT_EQ(registered.code, 0) << registered.err;

    std::string err;
    std::set<MemberRow> rows = listed_rows("", &err);
    std::set<MemberRow> without_cut;
    for (const MemberRow& row : rows) {
        if (std::get<1>(row) != "\\CUT.ZIP") {
            without_cut.insert(row);
        }
    }
    EXPECT_EQ(without_cut, expected);
    // The damaged archive keeps what its headers gave before the cut, and every archive not
    // read whole is told with its reason; the listing goes on past them.
    EXPECT_NE(rows.size(), without_cut.size());
    for (const std::string& note :
         {std::string("T003 \\CUT.ZIP: damaged"), std::string("T003 \\P.ZIP: encrypted"),
          std::string("T003 \\SPLIT.ZIP: continued from the previous volume"),
          std::string("T003 \\VOL.ARJ: continued on the next volume"),
          std::string("T003 \\VOL.A01: continued on the next volume"),
          "T003 \\VOL.A0" + std::to_string(last) + ": continued from the previous volume"}) {
        EXPECT_NE(err.find(note), std::string::npos) << note << "\n" << err;
    }

    // The filters take a member by its name, and a disk's archives by the disk.
    std::set<MemberRow> nested = listed_rows("--name NESTED.TXT");
    std::set<std::string> where;
    for (const MemberRow& row : nested) {
        where.insert(std::get<0>(row) + std::get<1>(row));
    }
    EXPECT_EQ(where,
              (std::set<std::string>{"T001\\GAMES\\S.ZIP", "T002\\L1.LZH", "T002\\UTIL\\L2.LZH"}));
    for (const MemberRow& row : listed_rows("--disk T002")) {
        EXPECT_EQ(std::get<0>(row), "T002");
    }

    // A member is a duplicate of the plain file of its name, size and date on another disk.
    VerbResult duplicates = verbs.run("duplicates --format json");
    ASSERT_EQ(duplicates.code, 0) << duplicates.err;
    std::set<std::string> copies;
    std::istringstream rows_out(duplicates.out);
    for (std::string line; std::getline(rows_out, line);) {
        nlohmann::json row = nlohmann::json::parse(line);
        if (row["name"] == "README.TXT") {
            copies.insert(std::string(row["kind"]) + " " + std::string(row["disk"]) + " " +
                          std::string(row["folder"]));
        }
    }
    EXPECT_EQ(copies,
              (std::set<std::string>{"file T002 \\", "member T001 \\GAMES\\S.ZIP",
                                     "member T001 \\S.ARJ", "member T001 \\UTIL\\OLD\\L0.LZH",
                                     "member T002 \\L1.LZH", "member T002 \\UTIL\\L2.LZH",
                                     "member T002 \\S.PAK", "member T003 \\CUT.ZIP",
                                     "member T003 \\P.ZIP", "member T003 \\VOL.ARJ"}));

    // The members verb lists one archive with what the files list has no room for.
    VerbResult members = verbs.run("members T002 '\\UTIL\\L2.LZH' --format csv");
    ASSERT_EQ(members.code, 0) << members.err;
    EXPECT_NE(members.out.find("\\UTIL\\L2.LZH,dir/sub/NESTED.TXT,16,"), std::string::npos)
        << members.out;
    EXPECT_NE(members.out.find(",1994-05-06,07:08:00,"), std::string::npos) << members.out;
    EXPECT_EQ(verbs.run("members T002 '\\NONE.ZIP'").code, 1);
}

// The members of one disk's archives as the members verb lists them: "ARCHIVE|NAME" lines.
std::vector<std::string> members_of(const VerbHome& verbs, const std::string& id) {
    VerbResult result = verbs.run("members " + id + " --format csv");
    std::vector<std::string> names;
    std::istringstream lines(result.out);
    std::string line;
    std::getline(lines, line); // the header
    while (std::getline(lines, line)) {
        names.push_back(line.substr(0, line.find(',', line.find(',') + 1)));
    }
    return names;
}

TEST_F(ArchiveCollection, TheIndexFollowsItsDiskThroughUpdateRenameAndRemoval) {
    std::string image = verbs.dir.path + "disk.img";
    make_fat_image(image, 1440, 12);
    make_fat_image(verbs.dir.path + "plain.img", 1440, 12);
    in_work("zip -q -X pack.zip readme.txt");
    mtools("mmd", image, "::GAMES");
    mtools("mcopy", image, shell_quote(work + "pack.zip") + " ::GAMES/PACK.ZIP");
    mtools("mcopy", verbs.dir.path + "plain.img", shell_quote(work + "pack.zip") + " ::PACK.ZIP");
    ASSERT_EQ(verbs.run("register --archives T001 disk.img").code, 0);
    ASSERT_EQ(verbs.run("register T002 plain.img").code, 0);
    EXPECT_EQ(members_of(verbs, "T001"),
              (std::vector<std::string>{"\\GAMES\\PACK.ZIP,readme.txt"}));
    // A disk registered without the index has none, and says how to build it.
    VerbResult none = verbs.run("members T002");
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.err.find("tamsolin update --archives T002"), std::string::npos) << none.err;

    // An update keeps the index of a disk that has one, without being asked.
    in_work("zip -q -X pack.zip data.bin");
    mtools("mcopy", image, "-o " + shell_quote(work + "pack.zip") + " ::GAMES/PACK.ZIP");
    ASSERT_EQ(verbs.run("update T001").code, 0);
    EXPECT_EQ(members_of(verbs, "T001"), (std::vector<std::string>{"\\GAMES\\PACK.ZIP,readme.txt",
                                                                   "\\GAMES\\PACK.ZIP,data.bin"}));
    // Asked for, an update builds one even from an image that did not change.
    VerbResult built = verbs.run("update --archives T002");
    ASSERT_EQ(built.code, 0) << built.err;
    EXPECT_EQ(members_of(verbs, "T002"), (std::vector<std::string>{"\\PACK.ZIP,readme.txt"}));

    ASSERT_EQ(verbs.run("rename T001 GAM1").code, 0);
    EXPECT_EQ(members_of(verbs, "GAM1").size(), 2U);
    EXPECT_EQ(verbs.run("members T001").code, 1);
    ASSERT_EQ(verbs.run("remove GAM1").code, 0);
    std::set<MemberRow> left = listed_rows("");
    ASSERT_EQ(left.size(), 1U);
    EXPECT_EQ(std::get<0>(*left.begin()), "T002");
}

// An entry of the index that does not decode, here one byte too long after whole members,
// is damage: the list gives its archive as a plain file and none of its members, not even
// those read before the damage was found, while the other archive's members stay listed.
TEST_F(ArchiveCollection, AnEntryThatDoesNotDecodeListsNoneOfItsMembers) {
    std::string image = verbs.dir.path + "disk.img";
    make_fat_image(image, 1440, 12);
    in_work("zip -q -X pack.zip readme.txt data.bin");
    for (const char* name : {"::GOOD.ZIP", "::CUT.ZIP"}) {
        mtools("mcopy", image, shell_quote(work + "pack.zip") + " " + name);
    }
    ASSERT_EQ(verbs.run("register --archives T001 disk.img").code, 0);
    std::set<std::string> whole;
    for (const MemberRow& row : listed_rows("")) {
        whole.insert(std::get<1>(row) + "," + std::get<2>(row));
    }
    ASSERT_EQ(whole, (std::set<std::string>{"\\CUT.ZIP,readme.txt", "\\CUT.ZIP,data.bin",
                                            "\\GOOD.ZIP,readme.txt", "\\GOOD.ZIP,data.bin"}));

    set_program_paths(verbs.home);
    std::ifstream records(data_paths.files, std::ios::binary);
    std::vector<uint8_t> raw(FILE_RECORD_SIZE);
    uint32_t number = 0;
    while (records.read(reinterpret_cast<char*>(raw.data()), FILE_RECORD_SIZE) &&
           record_text(raw.data() + FILE_NAME, FILE_NAME_SIZE) != "CUT.ZIP") {
        ++number;
    }
    ASSERT_TRUE(records) << "no record of CUT.ZIP";
    ArchiveContents contents;
    {
        CatalogueReadLock reading;
        ASSERT_TRUE(indexed_contents_of(load_members_index(), number, raw.data(), contents));
    }
    ASSERT_EQ(contents.members.size(), 2U);
    append_side_entries(MEMBERS_SIDE_FILE,
                        {file_record_entry(ARCHIVE_ENTRY_KIND, number, raw.data(),
                                           encode_archive_contents(contents) + '\x01')});
    close_catalogue();

    std::set<std::string> left;
    for (const MemberRow& row : listed_rows("--contains a")) {
        left.insert(std::get<1>(row) + "," + std::get<2>(row));
    }
    EXPECT_EQ(left, (std::set<std::string>{"\\GOOD.ZIP,readme.txt", "\\GOOD.ZIP,data.bin"}));
    VerbResult plain = verbs.run("files --in-archives --name CUT.ZIP --format csv");
    EXPECT_NE(plain.out.find("CUT.ZIP"), std::string::npos) << plain.out;
}

// --contains looks in a member's 8+3 name, cut from the last part of its path: a text that
// lies only in the part cut away or in the member's folders finds nothing, one that spans
// the cut (the dot right after eight characters) finds it, whatever the case of either.
TEST_F(ArchiveCollection, ContainsLooksInTheShortNameCutFromAMembersPath) {
    std::string image = verbs.dir.path + "disk.img";
    make_fat_image(image, 1440, 12);
    std::filesystem::create_directories(work + "Folder");
    write_file(work + "Folder/LongNameXyz.Text", "long\n");
    in_work("zip -q -X names.zip Folder/LongNameXyz.Text readme.txt");
    mtools("mcopy", image, shell_quote(work + "names.zip") + " ::NAMES.ZIP");
    ASSERT_EQ(verbs.run("register --archives T001 disk.img").code, 0);
    const std::string LONG = "Folder/LongNameXyz.Text";
    const std::vector<std::pair<std::string, std::set<std::string>>> cases{
        {"namex", {}},          // cut away
        {"folder", {}},         // a folder of the member's path
        {"xt", {"readme.txt"}}, // in the long one's path only
        {"ME.te", {LONG}},      // across the cut
        {"eXyz", {}},           // across the cut in the path only
        {"NAME", {LONG}},       // before the cut
        {".t", {LONG, "readme.txt"}},
    };
    for (const auto& [text, expected_names] : cases) {
        std::set<std::string> names;
        for (const MemberRow& row : listed_rows("--contains " + shell_quote(text))) {
            names.insert(std::get<2>(row));
        }
        EXPECT_EQ(names, expected_names) << text;
    }
}

// Which disks have an index is learnt in one pass over the index, and a program asking disk
// after disk reads nothing more while the catalogue changes only by its own hand; another
// program's change in between, even right after one of its own, is never missed.
TEST_F(ArchiveCollection, WhichDisksHaveAnIndexIsKnownWithoutAPassAndNeverStale) {
    in_work("zip -q -X pack.zip readme.txt");
    for (const char* name : {"one.img", "two.img"}) {
        make_fat_image(verbs.dir.path + name, 1440, 12);
        mtools("mcopy", verbs.dir.path + name, shell_quote(work + "pack.zip") + " ::PACK.ZIP");
    }
    ASSERT_EQ(verbs.run("register T001 one.img").code, 0);
    ASSERT_EQ(verbs.run("register --archives T002 two.img").code, 0);
    set_program_paths(verbs.home);
    // Answers, each with the number of files it opened: the first one learns, the others
    // open nothing.
    auto asked = [](const char* disk_id) {
        arm_fault(FaultPoint::OPEN, 0, 0);
        bool has = disk_has_archive_index(disk_id);
        int opened = fault_point_calls(FaultPoint::OPEN);
        disarm_fault();
        return std::make_pair(has, opened);
    };
    EXPECT_TRUE(asked("T002").first);
    EXPECT_EQ(asked("t002"), std::make_pair(true, 0));
    EXPECT_EQ(asked("T001"), std::make_pair(false, 0));

    // Another program builds T001's index and removes T002.
    ASSERT_EQ(verbs.run("update --archives T001").code, 0);
    EXPECT_TRUE(asked("T001").first);
    ASSERT_EQ(verbs.run("remove T002").code, 0);
    EXPECT_FALSE(asked("T002").first);

    // This program's own changes are known as they are made.
    store_archive_index("T003", {});
    EXPECT_EQ(asked("T003"), std::make_pair(true, 0));
    forget_disk_side_entries(MEMBERS_SIDE_FILE, "T003");
    EXPECT_EQ(asked("T003"), std::make_pair(false, 0));
    EXPECT_EQ(asked("T001"), std::make_pair(true, 0));
    // One of its own, then another program's: T002's new index is seen.
    store_archive_index("T004", {});
    ASSERT_EQ(verbs.run("register --archives T002 two.img").code, 0);
    EXPECT_TRUE(asked("T002").first);
    EXPECT_EQ(asked("T004"), std::make_pair(true, 0));
    // Another program's, then one of its own: T001's removal is seen all the same.
    ASSERT_EQ(verbs.run("remove T001").code, 0);
    store_archive_index("T005", {});
    EXPECT_FALSE(asked("T001").first);
    EXPECT_EQ(asked("T005"), std::make_pair(true, 0));
    close_catalogue();
}

} // namespace
