// The game's few options. Like the original it needs none: they tell about
// the game, or choose how the window is drawn.
#include "command_line.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "backend.h"
#include "platform/file_places.h"

namespace platform::sdl {
namespace {

constexpr const char* USAGE =
    "Usage: quarryfall [OPTION]\n"
    "A falling-block puzzle game.\n"
    "\n"
    "  -h, --help     show this help and end\n"
    "  -V, --version  show the version and end\n"
    "      --gpu      draw the window through the graphics card (OpenGL), in step\n"
    "                 with the display; QUARRYFALL_RENDERER=gpu does the same\n"
    "\n"
    "Started in a directory that holds \"quarfal.dat\", the game keeps its files\n"
    "there. Otherwise it uses the installed pictures and keeps the player's files\n"
    "in $XDG_DATA_HOME/quarryfall (by default ~/.local/share/quarryfall).\n"
    "\n"
    "A gamepad, plugged in at any time, types these keys:\n"
    "                       in the menus  in a game or a playback\n"
    "  D-pad or left stick  arrow keys    left, right: the Left and Right keys\n"
    "                                     up: Rotate, down: Drop\n"
    "  south button (A)     Enter\n"
    "  west button (X)                    One Down\n"
    "  east button (B)      Esc           Esc\n"
    "  Start                              p (pause)\n"
    "  Back                               r (turn the view)\n"
    "A held direction repeats like a held key; redefined keys hold for the pad.\n"
    "\n"
    "See quarryfall(6) for the keys, the menus and the files.\n";

constexpr const char* VERSION =
    "Quarryfall %s\n"
    "Copyright (C) 2026 The Quarryfall developers\n"
    "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// The installed data directory the start-up looked in.
std::string& installed_data_directory() {
    static std::string directory;
    return directory;
}

bool environment_asks_for_gpu() {
    const char* renderer = std::getenv("QUARRYFALL_RENDERER");
    return renderer && std::string_view(renderer) == "gpu";
}

}  // namespace

int read_command_line(int argc, char** argv) {
    bool help = false, version = false, gpu = environment_asks_for_gpu();
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--help" || option == "-h") {
            help = true;
        } else if (option == "--version" || option == "-V") {
            version = true;
        } else if (option == "--gpu") {
            gpu = true;
        } else {
            // One line that says what is wrong and where to look, as a
            // terminal's other programs say it; the whole help would bury it.
            std::fprintf(stderr, "quarryfall: unknown option '%s'; see 'quarryfall --help'\n", argv[i]);
            return 2;
        }
    }
    use_gpu_renderer(gpu);
    if (help)
        std::fputs(USAGE, stdout);
    else if (version)
        std::printf(VERSION, QF_VERSION);
    return help || version ? 0 : -1;
}

void choose_installed_file_places(std::string_view archive_name) {
    // Beside the program first, so that an installed tree can be moved; the
    // place it was installed to when the program's own path cannot be read.
    std::string& data = installed_data_directory();
    data = data_directory_beside_program(QF_DATA_FROM_PROGRAM);
    if (data.empty()) data = QF_INSTALLED_DATA_DIR;
    // A player who started the game from a menu sees no error output: the
    // window says it too, once, over the first picture.
    const PlacesChosen chosen = choose_and_report_file_places(archive_name, data);
    if (!chosen.problem.empty())
        put_note("The player's files cannot be kept (" + chosen.problem +
                 "): nothing will be saved. Any key closes this note.");
}

std::string missing_archive_hint() {
    std::error_code error;
    const std::string here = std::filesystem::current_path(error).string();
    std::string hint = "Looked in \"" + (here.empty() ? std::string(".") : here) + "\"";
    if (!installed_data_directory().empty()) hint += " and in \"" + installed_data_directory() + "\"";
    return hint + "; ./play.sh in the game's source builds it and starts the game.";
}

}  // namespace platform::sdl
