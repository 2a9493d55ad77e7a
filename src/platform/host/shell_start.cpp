#include "platform/host/shell_start.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

enum class ShellKind { BASH, SH_FAMILY, OTHER };

ShellKind shell_kind(const std::string& interpreter) {
    size_t slash = interpreter.rfind('/');
    std::string name = slash == std::string::npos ? interpreter : interpreter.substr(slash + 1);
    if (name == "bash") {
        return ShellKind::BASH;
    }
    for (const char* family :
         {"sh", "dash", "ash", "ksh", "mksh", "pdksh", "ksh93", "yash", "posh"}) {
        if (name == family) {
            return ShellKind::SH_FAMILY;
        }
    }
    return ShellKind::OTHER;
}

// The text as one word of shell language.
std::string single_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The start file's lines: it goes as soon as it is read, then the user's own file runs and
// the prompt is set. bash has read the system's file (/etc/bash.bashrc where it is built to)
// before ours already, so ours reads ~/.bashrc only, as bash would next.
std::string start_file_text(const std::string& path, ShellKind kind, const ShellStart& start,
                            const std::string& prompt) {
    std::string text = "# Tamsolin's DOS Shell: the usual start files, then its prompt.\n";
    text += "rm -f -- " + single_quoted(path) + "\n";
    if (kind == ShellKind::BASH) {
        text += "[ -f ~/.bashrc ] && . ~/.bashrc\n";
    } else if (start.had_env && !start.old_env.empty()) {
        text += "[ -f " + single_quoted(start.old_env) + " ] && . " + single_quoted(start.old_env) +
                "\n";
    }
    text += "PS1=" + single_quoted(prompt) + "\n";
    return text;
}

bool write_whole(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written <= 0) {
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

// A fresh file of ours with the text; empty when it cannot be made.
std::string make_start_file(ShellKind kind, const ShellStart& start, const std::string& prompt) {
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/tamsolin-sh-XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) {
        return "";
    }
    bool written = write_whole(fd, start_file_text(path, kind, start, prompt));
    if (close(fd) != 0 || !written) {
        unlink(path.c_str());
        return "";
    }
    return path;
}

} // namespace

ShellStart begin_shell_start(const std::string& interpreter, const std::string& prompt) {
    ShellStart start;
    start.words.push_back(interpreter);
    ShellKind kind = shell_kind(interpreter);
    if (kind == ShellKind::OTHER) {
        return start;
    }
    const char* env = std::getenv("ENV");
    start.had_env = env != nullptr;
    start.old_env = env ? env : "";
    start.start_file = make_start_file(kind, start, prompt);
    if (start.start_file.empty()) {
        return start;
    }
    if (kind == ShellKind::BASH) {
        start.words.push_back("--rcfile");
        start.words.push_back(start.start_file);
    } else {
        setenv("ENV", start.start_file.c_str(), 1);
        start.env_replaced = true;
    }
    return start;
}

void end_shell_start(ShellStart& start) {
    if (!start.start_file.empty()) {
        unlink(start.start_file.c_str());
        start.start_file.clear();
    }
    if (start.env_replaced) {
        start.had_env ? setenv("ENV", start.old_env.c_str(), 1) : unsetenv("ENV");
        start.env_replaced = false;
    }
}
