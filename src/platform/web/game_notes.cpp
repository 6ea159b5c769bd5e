// What a game that counts leaves, told to the page (board.js), which offers
// to send the game's recording to the score board that serves it, under the
// name typed for the high-score table. The page reads "record.dat" itself
// when it is told: the recording is whole then, and the next game replaces
// it.
#include <emscripten.h>

#include "platform/platform.h"

namespace {

EM_JS(void, tell_page_game_over_recorded, (), { Module.quarryfall.gameOverRecorded(); });
// The name byte by byte, a character each; the page keeps what a board takes.
EM_JS(void, tell_page_high_score_name, (const char* name, int length),
      { Module.quarryfall.highScoreName(String.fromCharCode.apply(null, HEAPU8.subarray(name, name + length))); });

}  // namespace

namespace platform {

void note_game_over_recorded() { tell_page_game_over_recorded(); }

void note_high_score_name(std::string_view name) {
    tell_page_high_score_name(name.data(), static_cast<int>(name.size()));
}

}  // namespace platform
