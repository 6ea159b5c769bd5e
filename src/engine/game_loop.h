// One whole game, from the empty field to "GAME OVER!" or the quit key. The
// pass of the loop is split into its steps, each a function on the Game, so
// that the playback can drive the same steps with its own keys and shapes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/game.h"
#include "engine/levels.h"
#include "engine/settings.h"
#include "screen/buffers.h"

constexpr std::uint8_t GAME_OVER_BOX_COLOUR = 0;
constexpr std::uint8_t GAME_OVER_FRAME_COLOUR = 15;
constexpr std::uint8_t GAME_OVER_TEXT_COLOUR = 32;
constexpr std::uint8_t PAUSE_TEXT_COLOUR = 10;

// Runs one game with the settings, practice_mode and recording_active in
// force.
void play_game(int start_fall_delay);

// How a pass (or a key) leaves the game.
enum class PassEnd { GO_ON, GAME_OVER, QUIT };

// What the last game left, for tools that run the program without a window:
// its state at the end.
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
};
extern LastGameResult last_game_result;
GameSnapshot snapshot_of(const Game& game);

// ---- The pass, step by step ---------------------------------------------

// Steps 1 to 7: falling, rising, landing, side step and the frame shown.
PassEnd advance_pass(Game& game);
// Gravity or a drop: one fall step (all of them for a drop).
void fall_phase(Game& game);
// A due rise step of a bouncing piece.
void rise_phase(Game& game);
// The piece that came to rest gives way to the next shape.
void piece_came_to_rest(Game& game);
// Lock, score, clear rows, spawn; false when the next piece is blocked.
bool landing_sequence(Game& game);
void lock_landed_piece(Game& game);
// Full rows vanish one at a time, the lowest first, each flashed.
void clear_full_rows(Game& game);
// Ten points, the row counted, the level raised when its threshold is met.
void count_cleared_row(Game& game);
bool spawn_next_piece(Game& game);
// The side step due; true when it used up a bomb.
bool side_step_phase(Game& game);
// Composes the screen, shows it and clears the pending step and move.
void show_frame(Game& game);

// Waits for gravity, the bounce clock or a key.
void wait_phase(Game& game);
// The gravity test of the wait: true when a fall step became due.
bool gravity_due(Game& game, std::uint32_t now);

// ---- Keys -----------------------------------------------------------------

// Reads, records and acts on one key when one is waiting.
PassEnd key_phase(Game& game);
// Acts on a key code (already lower-cased).
PassEnd apply_key(Game& game, KeyCode code);
// Left, right and drop: they take effect in the next pass.
void apply_movement_keys(Game& game, KeyCode code);
// The Rotate key by the shape's rotation kind; true when it used up a bomb.
bool rotate_piece(Game& game);
void turn_view(Game& game);
void one_down(Game& game);
void pause_game();
// A practice resize key; false when the size is at its bound.
bool practice_resize(Game& game, KeyCode code);

struct FieldSize {
    int width;
    int height;
};
// The field a practice resize key asks for; nothing when the key is not one
// of the four or the size would leave the practice bounds.
std::optional<FieldSize> practice_resize_target(const Game& game, KeyCode code);
// Empty grids at a new size (the out-of-memory exit when the heap refuses).
void reallocate_field(Game& game, int width, int height);

// ---- Start and end ----------------------------------------------------------

// The game's two pictures, held while it runs.
struct GamePictures {
    OwnedScreenBuffer game;
    OwnedScreenBuffer background;
};

void set_up_game(Game& game, GamePictures& pictures, int start_fall_delay);
// The two pictures of a running game taken, the field and the screen
// cleared, graphics mode set and the game picture loaded behind the field.
void set_up_game_screen(Game& game, GamePictures& pictures);
void fill_starting_rows(Game& game);
// The first two shapes and the first piece; false when it is blocked.
bool spawn_first_piece(Game& game);
// The loop begins: gravity counts from now, the first view, nothing
// pending, no rows cleared yet.
void start_loop(Game& game);
void game_over(Game& game, GamePictures& pictures);
void quit_game(Game& game, GamePictures& pictures);
