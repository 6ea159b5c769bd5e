// Choosing, once at start-up, the directories behind the game's plain file
// names: the current directory, or an installed archive with the player's
// files in the XDG data directory.
#include "file_places.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace platform {

FilePlaces& the_file_places() {
    static FilePlaces places;
    return places;
}

namespace {

constexpr const char* PLAYER_SUBDIRECTORY = "quarryfall";

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool is_absolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

bool is_directory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool holds_regular_file(int directory, std::string_view name) {
    struct stat info {};
    return fstatat(directory, std::string(name).c_str(), &info, 0) == 0 && S_ISREG(info.st_mode);
}

void close_directory(int& directory) {
    if (directory >= 0) close(directory);
    directory = FilePlaces::CURRENT_DIRECTORY;
}

std::string failure(const std::string& path, int error) { return path + ": " + std::strerror(error); }

// Makes every missing directory of `path` after its first `keep` characters
// (mode 0700, as the XDG rules ask), then opens the last one. The opened
// directory, or NO_DIRECTORY and the reason in `problem`.
int make_and_open(const std::string& path, std::size_t keep, std::string& problem) {
    for (std::size_t slash = path.find('/', keep + 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            problem = failure(prefix, errno);
            return FilePlaces::NO_DIRECTORY;
        }
        if (slash == std::string::npos) break;
    }
    const int directory = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) problem = failure(path, errno);
    return directory < 0 ? FilePlaces::NO_DIRECTORY : directory;
}

// The player's directory, made if need be. Under HOME only the part below
// HOME is made: a home that does not exist is not ours to create.
int open_player_directory(const Environment& environment, const std::string& path, std::string& problem) {
    if (path.empty()) {
        problem = "neither XDG_DATA_HOME nor HOME names a directory";
        return FilePlaces::NO_DIRECTORY;
    }
    if (is_absolute(environment.data_home)) return make_and_open(path, 0, problem);
    struct stat home {};
    const int error = stat(environment.home.c_str(), &home) != 0 ? errno : S_ISDIR(home.st_mode) ? 0 : ENOTDIR;
    if (error) {
        problem = failure(environment.home, error);
        return FilePlaces::NO_DIRECTORY;
    }
    return make_and_open(path, environment.home.size(), problem);
}

// The value of XDG_PICTURES_DIR in user-dirs.dirs: a line
// XDG_PICTURES_DIR="$HOME/Pictures" (or an absolute path).
std::string pictures_in_user_dirs(const Environment& environment) {
    const std::string config = is_absolute(environment.config_home) ? environment.config_home
                               : is_absolute(environment.home)      ? environment.home + "/.config"
                                                                    : "";
    if (config.empty()) return "";
    std::ifstream in(config + "/user-dirs.dirs");
    const std::string key = "XDG_PICTURES_DIR=\"";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
        const std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        const std::string home_prefix = "$HOME/";
        // "$HOME/" alone means the directory is switched off.
        if (value.rfind(home_prefix, 0) == 0 && value.size() > home_prefix.size() && is_absolute(environment.home))
            return environment.home + "/" + value.substr(home_prefix.size());
        return is_absolute(value) ? value : "";
    }
    return "";
}

}  // namespace

Environment read_environment() {
    return {variable("HOME"), variable("XDG_DATA_HOME"), variable("XDG_CONFIG_HOME"), variable("XDG_PICTURES_DIR")};
}

std::string player_directory_path(const Environment& environment) {
    // A relative XDG_DATA_HOME is invalid and ignored, as the XDG rules say.
    if (is_absolute(environment.data_home)) return environment.data_home + "/" + PLAYER_SUBDIRECTORY;
    if (is_absolute(environment.home)) return environment.home + "/.local/share/" + PLAYER_SUBDIRECTORY;
    return "";
}

std::string pictures_directory(const Environment& environment) {
    if (is_absolute(environment.pictures) && is_directory(environment.pictures)) return environment.pictures;
    const std::string named = pictures_in_user_dirs(environment);
    return is_directory(named) ? named : "";
}

void reset_file_places() {
    FilePlaces& places = the_file_places();
    close_directory(places.files_directory);
    close_directory(places.archive_directory);
    places = FilePlaces{};
}

PlacesChosen choose_file_places(std::string_view archive_name, const std::string& installed_data_directory,
                                const Environment& environment) {
    reset_file_places();
    if (holds_regular_file(FilePlaces::CURRENT_DIRECTORY, archive_name)) return {};
    PlacesChosen chosen;
    chosen.where = FilesWhere::NO_ARCHIVE;
    if (installed_data_directory.empty()) return chosen;
    const int data = open(installed_data_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (data < 0) return chosen;
    if (!holds_regular_file(data, archive_name)) {
        close(data);
        return chosen;
    }
    FilePlaces& places = the_file_places();
    places.archive_name = archive_name;
    places.archive_directory = data;
    chosen.where = FilesWhere::PLAYER_DIRECTORY;
    chosen.player_directory = player_directory_path(environment);
    places.files_directory = open_player_directory(environment, chosen.player_directory, chosen.problem);
    // Where the player will look for them: the desktop's pictures directory,
    // else ~/Pictures (made at the first shot), never a hidden directory.
    const std::string pictures = pictures_directory(environment);
    places.screenshot_directory = !pictures.empty()               ? pictures
                                  : is_absolute(environment.home) ? environment.home + "/Pictures"
                                                                  : chosen.player_directory;
    return chosen;
}

PlacesChosen choose_and_report_file_places(std::string_view archive_name, const std::string& installed_data_directory) {
    const PlacesChosen chosen = choose_file_places(archive_name, installed_data_directory, read_environment());
    if (!chosen.problem.empty())
        std::fprintf(stderr, "Quarryfall: cannot keep the player's files (%s); nothing will be saved\n",
                     chosen.problem.c_str());
    return chosen;
}

std::string data_directory_beside_program(std::string_view relative_path) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty()) return "";
    return (program.parent_path() / relative_path).lexically_normal().string();
}

}  // namespace platform
