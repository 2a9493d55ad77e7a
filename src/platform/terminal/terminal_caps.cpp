#include "platform/terminal/terminal_caps.h"

#include <cstring>

namespace {

bool starts_with(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool ends_with(const char* text, const char* suffix) {
    size_t length = std::strlen(text);
    size_t suffix_length = std::strlen(suffix);
    return length >= suffix_length && std::strcmp(text + length - suffix_length, suffix) == 0;
}

// A TERM of one of these families: the name itself or the name and a variant after a
// '-' or '.' ("xterm-256color", "screen.xterm-256color").
constexpr const char* SCROLLING_FAMILIES[] = {
    "xterm", "linux", "screen", "tmux",   "rxvt",      "vt102",  "vt220",   "vt320",
    "vt420", "vt520", "putty",  "st",     "alacritty", "kitty",  "foot",    "konsole",
    "gnome", "vte",   "iterm",  "iterm2", "wezterm",   "mintty", "contour", "Eterm",
};

bool in_family(const char* term, const char* family) {
    size_t length = std::strlen(family);
    return std::strncmp(term, family, length) == 0 &&
           (term[length] == 0 || term[length] == '-' || term[length] == '.');
}

} // namespace

bool terminal_env_monochrome(const char* term, const char* colorterm, const char* no_color) {
    // NO_COLOR means no colour when it has any value; an empty one is taken as unset.
    if (no_color != nullptr && *no_color != 0) {
        return true;
    }
    if (colorterm != nullptr && *colorterm != 0) {
        return false;
    }
    if (term == nullptr || *term == 0 || std::strcmp(term, "dumb") == 0) {
        return true;
    }
    // The terminfo convention for colourless variants ("xterm-mono", "linux-m"), and the
    // DEC terminals whose entries have no colours at all.
    if (std::strstr(term, "mono") != nullptr || ends_with(term, "-m") || starts_with(term, "vt1") ||
        starts_with(term, "vt2") || starts_with(term, "vt3") || starts_with(term, "vt4") ||
        starts_with(term, "vt5")) {
        return std::strstr(term, "color") == nullptr;
    }
    return false;
}

bool terminal_env_mouse(const char* term, const char* tamsolin_mouse) {
    if (tamsolin_mouse != nullptr && std::strcmp(tamsolin_mouse, "0") == 0) {
        return false;
    }
    if (term == nullptr || *term == 0) {
        return false;
    }
    return std::strcmp(term, "dumb") != 0 && std::strcmp(term, "linux") != 0;
}

bool terminal_env_scroll(const char* term) {
    if (term == nullptr) {
        return false;
    }
    for (const char* family : SCROLLING_FAMILIES) {
        if (in_family(term, family)) {
            return true;
        }
    }
    return false;
}
