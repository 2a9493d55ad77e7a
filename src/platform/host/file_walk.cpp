#include "platform/host/file_walk.h"

#include <algorithm>
#include <filesystem>

std::vector<std::string> regular_files_under(const std::vector<std::string>& folders) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (const std::string& folder : folders) {
        std::error_code failed;
        fs::recursive_directory_iterator walk(
            fs::absolute(folder, failed), fs::directory_options::skip_permission_denied, failed);
        for (fs::recursive_directory_iterator end; !failed && walk != end; walk.increment(failed)) {
            std::error_code not_a_file;
            if (walk->is_regular_file(not_a_file)) {
                files.push_back(walk->path().lexically_normal().string());
            }
        }
    }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}
