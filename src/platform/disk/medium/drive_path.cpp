#include "platform/disk/medium/drive_path.h"

std::vector<std::string> drive_path_parts(const char* path) {
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = path;; ++p) {
        if (*p == '\\' || *p == '/' || *p == 0) {
            if (!part.empty()) {
                parts.push_back(part);
            }
            part.clear();
            if (*p == 0) {
                break;
            }
        } else {
            part += *p;
        }
    }
    return parts;
}
