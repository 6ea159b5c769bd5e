// What the whole run shares: made by a back-end's main, handed to the
// program at entry and passed down from there to each screen that reads or
// changes a part of it. Nothing below the shell reaches up for it.
#pragma once

#include <string>

#include "engine/settings.h"
#include "game/game_loop.h"
#include "scores/high_scores.h"
#include "screen/archive.h"

struct Session {
    // In force for the next game; the settings screens change them, only the
    // main menu's save item writes them.
    Settings settings;
    // Where the two pictures lie in the archive, read once at start-up.
    ArchiveIndex archive_index;
    // Read at start-up, written again after each new entry.
    HighScoreTable high_scores;
    // What the last game left; not finished before the first game ends.
    GameResult last_game;
    // A recording the back-end hands over to be played once, before the menu
    // takes its first key, and then deleted (a browser page opened on a link
    // that carries one); empty: none.
    std::string handed_recording;
};
