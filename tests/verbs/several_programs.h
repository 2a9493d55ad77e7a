// Several real programs on one catalogue at once: a folder of fresh images, verbs started
// side by side, and an independent reader (tests/tools/check_catalogue.py) that checks what
// they leave.
#pragma once

#include "verb_run.h"

#include <string>
#include <vector>

struct ManyImages {
    VerbHome verbs;
    std::string originals = verbs.dir.path + "originals/";
    std::string images = verbs.dir.path + "images/";
    int count = 0;

    // `count` small FAT12 images, each with a few files of its own, kept as originals.
    explicit ManyImages(int image_count);
    // The images as made and an empty catalogue (lock file, journal and side files gone).
    void restore() const;
    // The paths of images [from, to), in that order or reversed, as words of a command line.
    std::string image_words(int from, int to, bool reversed = false) const;
    std::vector<std::string> image_paths(int from, int to) const;
    // "clean", or one line per defect the independent reader finds; without markers the
    // remembered sources tell each image's disk.
    std::string check(const std::vector<std::string>& registered, bool markers = true) const;
};

// Runs the shell commands at once (each a `tamsolin` command line without the program's
// name, with TAMSOLIN_HOME set) and waits for all; each one's standard error and exit code.
struct Ran {
    int code;
    std::string err;
};
std::vector<Ran> run_at_once(const VerbHome& verbs, const std::vector<std::string>& commands);
// The last line of a text.
std::string last_line(const std::string& text);
