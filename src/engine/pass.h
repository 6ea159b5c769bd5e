// The pass of the game loop, split into its steps, each a function on the
// Game, so that the game screen and the playback drive the same steps with
// their own keys, shapes, clock and pictures. Also the spawn, the landing
// sequence with scoring and levels, and what a key does to the game.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/field.h"
#include "engine/game.h"
#include "engine/keys.h"
#include "engine/levels.h"

// ---- Start --------------------------------------------------------------------

// Where a game starts: its level, the fall delay of that level and the
// field size. A game from the menu takes them from its settings, a playback
// from its recording's header.
struct GameStart {
    std::int16_t level = 0;
    std::int16_t fall_delay = 0;
    std::int16_t field_width = 0;
    std::int16_t field_height = 0;
};
[[nodiscard]] GameStart start_of_settings(const Settings& settings, int start_fall_delay);

// The counters of a new game: level, score, fall delay, the field size, the
// column pieces enter at and the bounce clock. The grids are the caller's
// to take.
void start_game(Game& game, const GameStart& start);
void fill_starting_rows(Game& game);
// The first two shapes and the first piece; false when it is blocked.
bool spawn_first_piece(Game& game);
// The loop begins: gravity counts from now, the first view, nothing
// pending, no rows cleared yet.
void start_loop(Game& game);

// The whole spawn of the game: make, bounce set-up, place, the bomb draw
// for the following piece, and the spawn event through the game's calls.
SpawnResult spawn_piece(Game& game, int column, int row, int shape);

// ---- The pass, step by step ---------------------------------------------------

// Steps 1 to 7 but the pictures: falling, rising, what follows a piece at
// rest, the side step, and the grids of the frame to show.
[[nodiscard]] PassEnd advance_pass(Game& game);
// Gravity or a drop: one fall step (all of them for a drop).
void fall_phase(Game& game);
// A due rise step of a bouncing piece.
void rise_phase(Game& game);
// What follows a piece that came to rest or a bomb used up (landed is set):
// the game's call, or else the landing sequence.
[[nodiscard]] PassEnd after_rest(Game& game);
void lock_landed_piece(Game& game);
// Full rows vanish one at a time, the lowest first, each flashed.
void clear_full_rows(Game& game);
// Ten points, the row counted, the level raised when its threshold is met.
void count_cleared_row(Game& game);

// The gravity test of the wait: true when a fall step became due.
bool gravity_due(Game& game, std::uint32_t now);
// The tick from which the wait's gravity test or bounce clock can end the
// wait: before it, only a key can.
std::uint32_t next_step_tick(const Game& game);

// ---- Keys -----------------------------------------------------------------------

// What a key leaves for its caller to do once the rules have taken it.
enum class KeyEffect {
    NONE,
    BOMB_USED_UP,  // the turn used up a bomb: the landing sequence is due
    QUIT,          // 'q' or Esc
    PAUSE,         // 'p'
    RESIZE,        // a resize key of a practice game
};

// The one decision of what a key code (already lower-cased) does to the
// game, for the game and the playback alike: the movement keys, then the
// Rotate key, or else the first of quit, view, One Down, pause and, in a
// practice game, the resize keys.
[[nodiscard]] KeyEffect apply_key(Game& game, KeyCode code);
// The Rotate key by the shape's rotation kind; true when it used up a bomb.
bool rotate_piece(Game& game);
void one_down(Game& game);

struct FieldSize {
    int width;
    int height;
};
// The field a practice resize key asks for; nothing when the key is not one
// of the four or the size would leave the practice bounds.
[[nodiscard]] std::optional<FieldSize> practice_resize_target(const Game& game, KeyCode code);
// The grids dropped and the field set to a new size; the caller takes the
// grids again.
void resize_field(Game& game, FieldSize size);
