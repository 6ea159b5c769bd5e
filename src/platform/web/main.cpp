// quarryfall in a browser. The page has put the archive in /game and the
// player's files, kept in the browser's storage, in /save before the program
// starts; it syncs /save back to the storage after every change. A page
// opened on a link that carries a recording has put it into /save under a
// name of its own, which it gives as the program's one argument: the program
// plays it first and deletes it.
#include <emscripten.h>
#include <fcntl.h>

#include <cstdint>
#include <span>

#include "platform/file_places.h"
#include "platform/web/backend.h"
#include "replay/recording_format.h"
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
    platform::FilePlaces& places = platform::the_file_places();
    places.archive_name = ARCHIVE_NAME;
    places.archive_directory = open_directory(ARCHIVE_DIRECTORY);
    places.files_directory = open_directory(PLAYER_DIRECTORY);
    places.names_ignore_case = true;
}

}  // namespace

// For the page: whether a file from elsewhere begins as a recording the
// playback can replay (its header's mark, field size and start level), so
// that anything else is refused before it is stored among the recordings.
extern "C" EMSCRIPTEN_KEEPALIVE int quarryfall_is_playback_header(const std::uint8_t* bytes, int length) {
    if (length < static_cast<int>(PLAYBACK_HEADER_BYTES)) return 0;
    const PlaybackHeader header =
        decode_header(std::span<const std::uint8_t, PLAYBACK_HEADER_BYTES>(bytes, PLAYBACK_HEADER_BYTES));
    return header.magic == PLAYBACK_MAGIC && header_is_playable(header) ? 1 : 0;
}

int main(int argc, char** argv) {
    choose_page_file_places();
    platform::web::listen_to_keys();
    Session session;
    if (argc > 1) session.handed_recording = argv[1];
    program_entry(session);
}
