// The game screen that a game and a playback share: its two pictures and
// grids, the frame of each pass, the drawing and waiting the rules ask for
// in the middle of a pass, and the game-over box.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/game.h"
#include "screen/archive.h"
#include "screen/buffers.h"

constexpr std::uint8_t GAME_OVER_BOX_COLOUR = 0;
constexpr std::uint8_t GAME_OVER_FRAME_COLOUR = 15;
constexpr std::uint8_t GAME_OVER_TEXT_COLOUR = 32;

// The pictures of a running game: the background is never drawn on, the
// screen is composed in game.
struct GamePictures {
    OwnedScreenBuffer game;
    OwnedScreenBuffer background;
};

// The three grids at the game's field size, empty; the out-of-memory exit
// when the heap refuses one.
void take_grids(Game& game);

// The two pictures taken, the field and the screen cleared, graphics mode
// set and the game picture loaded behind the field (without it the game
// goes on over a blank background, as it does when given no picture).
void set_up_game_screen(Game& game, GamePictures& pictures, const ImageSpan& game_image);

// The frame of the game as it stands, composed in its picture: the field in
// the game's view, no row flashed, the next shape in the preview.
void compose_game_frame(const Game& game, GamePictures& pictures);

// The pictures and the grids given back.
void give_back(Game& game, GamePictures& pictures);

// The machine's clock, and the row flash and the blasts drawn on the
// display with their waits.
PassCalls drawn_pass_calls(GamePictures& pictures);

// The frame composed from the display grid and shown.
void show_game_frame(const Game& game, GamePictures& pictures);
// The frame of a pass: shown, and the picture cleared for the next.
void show_frame(const Game& game, GamePictures& pictures);

// ---- Without pictures ---------------------------------------------------------
// A run that draws nothing (a replay that gives only its verdict) describes
// each picture to the machine instead (platform::show_undrawn_picture), so
// that its time runs as it would with the pictures drawn.

using PictureDescription = std::vector<std::uint8_t>;

// What is drawn over the field: nothing, a row flashed or a blast on a cell.
enum class FrameOverlay : std::uint8_t { NONE, ROW_FLASH, BLAST };

// The picture render_field composes for the game, with the overlay at the
// row (y) or the cell (x, y): everything in it that can change while a game
// runs (view, numbers, look, field size and cells, the preview when shown).
void describe_game_frame(const Game& game, FrameOverlay overlay, int x, int y, PictureDescription& description);

// The frame of the display grid, described and shown undrawn.
void show_undrawn_frame(const Game& game, PictureDescription& description);

// The machine's clock, and the row flash and the blasts shown undrawn, with
// the same waits as drawn.
PassCalls undrawn_pass_calls(PictureDescription& description);

// "GAME OVER!" in its box, on the display over the last frame.
void show_game_over_box();

// One key and, for an extended key, its scan code.
void wait_for_any_key();
