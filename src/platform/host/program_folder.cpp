#include "platform/host/program_folder.h"

#include "platform/host/host_state.h"
#include "platform/host/system.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* USER_FOLDER_NAME = "tamsolin/";
constexpr mode_t USER_FOLDER_MODE = 0700; // a private catalogue, as data folders are made
constexpr mode_t DATABASE_FILE_MODE = 0666;

std::string with_slash(std::string dir) {
    if (dir.empty() || dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

// The folder of the running executable, or empty when the system does not tell.
std::string executable_folder() {
    std::error_code failed;
    std::string exe = std::filesystem::read_symlink("/proc/self/exe", failed).string();
    size_t slash = exe.rfind('/');
    if (failed || slash == std::string::npos) {
        return "";
    }
    return exe.substr(0, slash + 1);
}

std::string home_folder() {
    std::string home = host_env("HOME");
    if (!home.empty()) {
        return home;
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
        return found->pw_dir;
    }
    return "";
}

// A relative $XDG_DATA_HOME is to be ignored, as for every program that follows it.
std::string user_data_folder() {
    std::string data_home = host_env("XDG_DATA_HOME");
    if (!data_home.empty() && data_home.front() == '/') {
        return with_slash(data_home);
    }
    std::string home = home_folder();
    return home.empty() ? "" : with_slash(home) + ".local/share/";
}

bool file_exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool make_folders(const std::string& folder) {
    for (size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), USER_FOLDER_MODE) != 0 && errno != EEXIST) {
            return false;
        }
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

} // namespace

ProgramFolder locate_program_folder(const char* marker_name) {
    std::string named = host_env("TAMSOLIN_HOME");
    if (!named.empty()) {
        return {with_slash(named), false};
    }
    std::string portable = executable_folder();
    if (!portable.empty() && file_exists(portable + marker_name)) {
        return {portable, false};
    }
    std::string data = user_data_folder();
    if (data.empty()) {
        // Nowhere else to look: the checks then name the files beside the executable.
        return {portable.empty() ? "./" : portable, false};
    }
    return {data + USER_FOLDER_NAME, true};
}

bool create_first_start_files(const std::string& folder, std::initializer_list<const char*> names,
                              std::string& failure) {
    for (const char* name : names) {
        if (file_exists(folder + name)) {
            return true; // not a first start: a missing file is reported, never made up
        }
    }
    if (!make_folders(folder)) {
        failure = folder + ": " + std::strerror(errno);
        return false;
    }
    // The drive map is made before the files, so that a start which fails here is still a
    // first start the next time; a newcomer then only links an image into it.
    std::string drive_map = folder + DRIVE_MAP_FOLDER_NAME;
    if (!make_folders(drive_map)) {
        failure = drive_map + ": " + std::strerror(errno);
        return false;
    }
    for (const char* name : names) {
        std::string path = folder + name;
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, DATABASE_FILE_MODE);
        if (fd < 0) {
            failure = path + ": " + std::strerror(errno);
            return false;
        }
        ::close(fd);
    }
    return true;
}

void set_drive_map_folder(const std::string& folder) {
    host_state().drive_map_folder = folder;
}

const std::string& drive_map_folder() {
    return host_state().drive_map_folder;
}
