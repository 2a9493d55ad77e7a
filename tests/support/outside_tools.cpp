#include "support/outside_tools.h"

#include <cstdlib>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {

struct OutsideTool {
    const char* name;
    const char* package;
};

constexpr OutsideTool OUTSIDE_TOOLS[] = {
    {"mkfs.fat", "dosfstools"},
    {"fsck.fat", "dosfstools"},
    {"mattrib", "mtools"},
    {"mcopy", "mtools"},
    {"mdel", "mtools"},
    {"mdir", "mtools"},
    {"mmd", "mtools"},
    {"mmove", "mtools"},
    {"mshowfat", "mtools"},
    {"mtype", "mtools"},
    {"zip", "zip"},
    {"unzip", "unzip"},
    {"arj", "arj"},
    {"arc", "arc"},
    {"lha", "jlha-utils"},
    {"lsar", "unar"},
    {"unar", "unar"},
    {"tmux", "tmux"},
    {"pgrep", "procps"},
    {"pkill", "procps"},
    {"mandoc", "mandoc"},
    {"groff", "groff-base"},
    {"python3", "python3"},
    {"7z", "p7zip-full"},
    {"xz", "xz-utils"},
    {"zstd", "zstd"},
    {"bzip2", "bzip2"},
    {"strace", "strace"},
};

const OutsideTool* find_tool(const std::string& name) {
    for (const OutsideTool& tool : OUTSIDE_TOOLS) {
        if (name == tool.name) {
            return &tool;
        }
    }
    return nullptr;
}

bool on_path(const std::string& name) {
    // The answers last as long as the process, so a PATH changed after a tool's first lookup has
    // no effect on that tool.
    static std::map<std::string, bool> found;
    auto known = found.find(name);
    if (known != found.end()) {
        return known->second;
    }
    bool there = false;
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; !there && std::getline(folders, folder, ':');) {
        // An empty PATH entry means the current directory, hence the ".".
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        there = ::access(candidate.c_str(), X_OK) == 0;
    }
    found[name] = there;
    return there;
}

std::string missing_text(const std::string& name) {
    // The name must be in the table, as the result of find_tool is used without a check.
    // require_tool_of passes names from outside_tools_of, which keeps only words found there.
    return name + " is not installed (Debian package " + find_tool(name)->package + ")";
}

} // namespace

std::vector<std::string> outside_tools_of(const std::string& command) {
    // Every word counts, so that "cd DIR && zip ..." and pipelines name their tools too.
    std::istringstream words(command);
    std::vector<std::string> tools;
    for (std::string word; words >> word;) {
        // A word must equal the tool's name exactly: "zip" counts, but "/usr/bin/zip" does not. A
        // tool named twice is listed twice.
        if (find_tool(word)) {
            tools.push_back(word);
        }
    }
    return tools;
}

void require_tool_of(const std::string& command) {
    for (const std::string& tool : outside_tools_of(command)) {
        if (!on_path(tool)) {
            throw MissingTool(missing_text(tool));
        }
    }
}
