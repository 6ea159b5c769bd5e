// quarryfall in a browser. The page has put the archive in /game and the
// player's files, kept in the browser's storage, in /save before the program
// starts; it syncs /save back to the storage after every change.
#include <fcntl.h>

#include "platform/file_places.h"
#include "platform/web/backend.h"
#include "shell/program.h"

namespace {

constexpr const char* ARCHIVE_DIRECTORY = "/game";
constexpr const char* PLAYER_DIRECTORY = "/save";

// A directory that cannot be opened makes every file of the player fail to
// open, as a disk that fails: each save is then reported the game's way.
int open_directory(const char* path) {
    const int directory = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return directory < 0 ? platform::FilePlaces::NO_DIRECTORY : directory;
}

void choose_page_file_places() {
    platform::FilePlaces& places = platform::file_places();
    places.archive_name = ARCHIVE_NAME;
    places.archive_directory = open_directory(ARCHIVE_DIRECTORY);
    places.files_directory = open_directory(PLAYER_DIRECTORY);
}

}  // namespace

int main() {
    choose_page_file_places();
    platform::web::listen_to_keys();
    program_entry();
}
