#include "several_programs.h"

#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace {

constexpr const char* CHECKER = TAMSOLIN_SOURCE_DIR "/tests/tools/check_catalogue.py";

std::string image_path(const std::string& folder, int number) {
    char name[16];
    std::snprintf(name, sizeof name, "d%03d.img", number);
    return folder + name;
}

} // namespace

ManyImages::ManyImages(int image_count) : count(image_count) {
    // Each image is a volume of its own (its serial number): a copy would be the same source.
    std::string script = "set -e; mkdir -p " + shell_quote(originals) + "; cd " +
                         shell_quote(originals) +
                         "\nmkdir -p tree/SUB own; for n in 1 2 3 4; do echo $n >tree/SUB/S$n.TXT;"
                         " done; echo root >tree/R.TXT\n"
                         "for n in $(seq 0 " +
                         std::to_string(count - 1) +
                         "); do f=$(printf d%03d.img $n); echo $n >own/F$n.DAT;"
                         " mkfs.fat -C -n MANY -i $(printf %08x $((n + 1))) $f 360 >/dev/null;"
                         " mcopy -s -m -i $f tree/* own/F$n.DAT ::/; done\n"
                         "rm -r tree own\n";
    run_command("MTOOLS_SKIP_CHECK=1 sh -c " + shell_quote(script));
    restore();
}

void ManyImages::restore() const {
    std::filesystem::remove_all(images);
    std::filesystem::copy(originals, images);
    for (const auto& entry : std::filesystem::directory_iterator(verbs.home)) {
        std::filesystem::remove_all(entry.path());
    }
    for (const char* name : {"QM_DISKS.DAT", "QM_FILES.DAT", "QM_PROGS.DAT"}) {
        std::ofstream(verbs.home + name);
    }
}

std::vector<std::string> ManyImages::image_paths(int from, int to) const {
    std::vector<std::string> paths;
    for (int number = from; number < to; ++number) {
        paths.push_back(image_path(images, number));
    }
    return paths;
}

std::string ManyImages::image_words(int from, int to, bool reversed) const {
    std::vector<std::string> paths = image_paths(from, to);
    std::string words;
    for (size_t i = 0; i < paths.size(); ++i) {
        words += " " + shell_quote(paths[reversed ? paths.size() - 1 - i : i]);
    }
    return words;
}

std::string ManyImages::check(const std::vector<std::string>& registered, bool markers) const {
    std::string command = "MTOOLS_SKIP_CHECK=1 python3 " + shell_quote(CHECKER) +
                          (markers ? " " : " --no-markers ") + shell_quote(verbs.home);
    for (const std::string& image : registered) {
        command += " " + shell_quote(image);
    }
    std::string report = run_command(command + " 2>&1");
    while (!report.empty() && report.back() == '\n') {
        report.pop_back();
    }
    return report;
}

std::vector<Ran> run_at_once(const VerbHome& verbs, const std::vector<std::string>& commands) {
    std::string script;
    for (size_t i = 0; i < commands.size(); ++i) {
        std::string n = std::to_string(i);
        script += "{ env TAMSOLIN_HOME=" + shell_quote(verbs.home) + " " +
                  shell_quote(TAMSOLIN_BINARY) + " " + commands[i] + " >/dev/null 2>" +
                  shell_quote(verbs.dir.path + "err" + n) + "; echo $? >" +
                  shell_quote(verbs.dir.path + "code" + n) + "; } &\n";
    }
    run_command(script + "wait");
    std::vector<Ran> ran;
    for (size_t i = 0; i < commands.size(); ++i) {
        std::string n = std::to_string(i);
        ran.push_back({std::stoi(read_host_file(verbs.dir.path + "code" + n)),
                       read_host_file(verbs.dir.path + "err" + n)});
    }
    return ran;
}

std::string last_line(const std::string& text) {
    size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos) {
        return "";
    }
    size_t start = text.rfind('\n', end);
    start = start == std::string::npos ? 0 : start + 1;
    return text.substr(start, end - start + 1);
}
