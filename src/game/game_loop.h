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
#include "screen/archive.h"
#include "screen/game_screen.h"

constexpr std::uint8_t PAUSE_TEXT_COLOUR = 10;

// What the last game left: the recording it kept for the save dialog, and
// for tools that run the program without a window, its state at the end.
struct GameSnapshot {
    std::uint32_t score = 0;
    std::int16_t lines_cleared = 0;
    std::int16_t level = 0;
    std::int16_t field_width = 0;
    std::int16_t field_height = 0;
    std::vector<std::uint8_t> settled;
};
struct LastGameResult {
    bool finished = false;
    bool game_over = false;
    GameSnapshot at_end;
    std::optional<platform::FileIdentity> recording;
};
extern LastGameResult last_game_result;

// Runs one game with the config the main menu gives it, the game picture
// of the archive behind the field; what it left.
LastGameResult play_game(const GameConfig& config, int start_fall_delay, const ImageSpan& game_image);
GameSnapshot snapshot_of(const Game& game);

// ---- The steps of the loop ------------------------------------------------------

// The calls of a game: drawn on the display and recorded.
PassCalls game_pass_calls(GamePictures& pictures);
// The game's grids, pictures, recording, shapes and starting rows.
void set_up_game(Game& game, GamePictures& pictures, int start_fall_delay, const ImageSpan& game_image);
// The rules' pass and its frame shown.
PassEnd play_pass(Game& game, GamePictures& pictures);
// Waits for gravity, the bounce clock or a key.
void wait_phase(Game& game);
// Reads, records and acts on one key when one is waiting.
PassEnd key_phase(Game& game);
// What a game does with a key code (already lower-cased): the rules'
// decision, then the game's own part of it.
PassEnd handle_key(Game& game, KeyCode code);
// "Game Paused" until a key.
void pause_game();
// A practice resize key; false when the size is at its bound.
bool practice_resize(Game& game, KeyCode code);
void game_over(Game& game, GamePictures& pictures);
void quit_game(Game& game, GamePictures& pictures);
