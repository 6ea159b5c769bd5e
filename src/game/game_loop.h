// One whole game, from the empty field to "GAME OVER!" or the quit key: the
// loop with its timing, the keyboard, the frames, the recording and the
// high-score entry, around the rules of engine/.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/game.h"
#include "engine/pass.h"
#include "platform/platform.h"
#include "replay/recorder.h"
#include "scores/high_scores.h"
#include "screen/archive.h"
#include "screen/game_screen.h"

constexpr std::uint8_t PAUSE_TEXT_COLOUR = 10;

// What a game left: how it ended, its state at the end (for tools that run
// the program without a window), and the recording it kept for the save
// dialog with what that recording cannot tell a replay.
struct GameSnapshot {
    std::uint32_t score = 0;
    std::int16_t lines_cleared = 0;
    std::int16_t level = 0;
    std::int16_t field_width = 0;
    std::int16_t field_height = 0;
    std::vector<std::uint8_t> settled;
};
struct GameResult {
    bool finished = false;  // false until a game has ended
    bool game_over = false;
    GameSnapshot at_end;
    std::optional<platform::FileIdentity> recording;
    RecordingLimits recording_limits;
};

// One game while it runs: the rules' state, its pictures and its recording.
// The game's calls point into it, so it stays where it was made.
struct GameRun {
    Game game;
    GamePictures pictures;
    Recorder recorder;
};

// Runs one game with the config the main menu gives it, the game picture
// of the archive behind the field; a good score of a normal game enters the
// table. What the game left goes into last_game as soon as it ends, before
// the game-over box and the name entry, so that a run that ends there still
// tells how the game went.
void play_game(const GameConfig& config, int start_fall_delay, const ImageSpan& game_image, HighScoreTable& high_scores,
               GameResult& last_game);

// ---- The steps of the loop ------------------------------------------------------

// The rules' pass and its frame shown.
PassEnd play_pass(Game& game, GamePictures& pictures);
// Reads, records and acts on one key when one is waiting.
PassEnd key_phase(Game& game, Recorder& recorder);
// What a game does with a key code (already lower-cased): the rules'
// decision, then the game's own part of it.
PassEnd handle_key(Game& game, KeyCode code);
// A practice resize key; false when the size is at its bound.
bool practice_resize(Game& game, KeyCode code);
