// Where the game's files are. The game names them plainly ("options.cfg",
// "quarfal.dat") as if everything were in the current directory; a back-end
// decides once, before the program's entry runs, which directories that
// means:
//
//   - the current directory holds the archive: every file is there, as it
//     always was (this is also what happens when nothing is chosen);
//   - else the installed data directory holds it: the archive is read from
//     there, and the player's files ("options.cfg", "highscrs.dat",
//     "record.dat", "*.qfr") live in $XDG_DATA_HOME/quarryfall (by default
//     ~/.local/share/quarryfall), made with mode 0700 on the first start;
//     screenshots go to the pictures directory of the desktop when there is
//     one, else to ~/Pictures (which the window makes at the first shot), and
//     beside the player's files only without a home;
//   - else nothing changes, and the start-up reports the missing archive.
//
// When the player's directory cannot be made or opened (no home, a home that
// cannot be written, an XDG_DATA_HOME that is a file), the game still starts
// with the installed archive, every file of the player fails to open, and
// each save is reported the way a failed save always is. A directory that
// vanishes while the game runs is kept open: saves then fail the same way,
// and nothing is written anywhere else.
//
// Game code never includes this header.
#pragma once

#include <fcntl.h>

#include <string>
#include <string_view>

namespace platform {

// The file layer's directories, as open directory descriptors.
struct FilePlaces {
    static constexpr int CURRENT_DIRECTORY = AT_FDCWD;
    static constexpr int NO_DIRECTORY = -1;  // every open fails
    // The player's files.
    int files_directory = CURRENT_DIRECTORY;
    // The archive, when it is read from a directory of its own: opening
    // `archive_name` for reading looks there. Empty: no such directory.
    std::string archive_name;
    int archive_directory = CURRENT_DIRECTORY;
    // Where screenshots go; empty for the current directory.
    std::string screenshot_directory;
    // The player's files are named as on a DOS disk: a name finds the file
    // whatever the case of either (the browser's storage, where files come
    // from other systems under any case).
    bool names_ignore_case = false;
};

// The places the file layer uses for the whole run.
FilePlaces& the_file_places();

// What the start-up reads of the environment. An empty value is unset.
struct Environment {
    std::string home;         // HOME
    std::string data_home;    // XDG_DATA_HOME
    std::string config_home;  // XDG_CONFIG_HOME
    std::string pictures;     // XDG_PICTURES_DIR
};
Environment read_environment();

enum class FilesWhere { CURRENT_DIRECTORY, PLAYER_DIRECTORY, NO_ARCHIVE };

struct PlacesChosen {
    FilesWhere where = FilesWhere::CURRENT_DIRECTORY;
    std::string player_directory;  // the path, when the player's files are there
    std::string problem;           // why the player's directory cannot be used; empty if it can
};

// The player's directory as the environment names it; empty when it names
// none (no absolute XDG_DATA_HOME or HOME).
std::string player_directory_path(const Environment& environment);

// The desktop's pictures directory (XDG_PICTURES_DIR, or the one named in
// user-dirs.dirs), when it exists; empty otherwise.
std::string pictures_directory(const Environment& environment);

// Chooses the places as described at the top and puts them into
// the_file_places(). `installed_data_directory` may be empty (not installed).
PlacesChosen choose_file_places(std::string_view archive_name, const std::string& installed_data_directory,
                                const Environment& environment);

// The start-up's whole choice: reads the environment, chooses, and tells on
// the error stream when the player's directory cannot be used.
PlacesChosen choose_and_report_file_places(std::string_view archive_name, const std::string& installed_data_directory);

// The installed data directory of a program installed at PREFIX/BINDIR,
// given the path from BINDIR to the data directory: found beside the running
// program, so that an installed tree can be moved. Empty when the program's
// own path cannot be read.
std::string data_directory_beside_program(std::string_view relative_path);

// Back to the current directory for everything (tests).
void reset_file_places();

}  // namespace platform
