// The state of one game (or one playback): the field grids, the falling
// piece, and the counters and clocks of the game loop; what it runs with,
// and what its rules ask of the program around them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/game_config.h"
#include "engine/random.h"
#include "engine/shapes.h"

constexpr std::uint8_t BOMB_CELL = 254;
constexpr int SPAWN_ROW = 0;
constexpr int MAX_PIECE_BLOCKS = 6;

// A field-sized byte grid stored column by column: cell (x, y) is byte
// x * height + y, row 0 at the top. 0 is empty, any other value the palette
// index of a block, BOMB_CELL a bomb block.
struct Grid {
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::vector<std::uint8_t> cells;
    bool operator==(const Grid&) const = default;
};

struct Cell {
    std::int16_t x = 0;
    std::int16_t y = 0;
    bool operator==(const Cell&) const = default;
};

// The numbers are those a recording holds.
enum BouncePhase : std::int16_t { BOUNCE_PHASE_NONE = 0, BOUNCE_PHASE_FALLING_BACK = 3, BOUNCE_PHASE_RISING = 4 };

struct FallingPiece {
    std::int16_t block_count = 0;
    std::int16_t colour = 0;
    std::int16_t pivot = 0;           // 1-based
    std::int16_t rotation_phase = 0;  // alternation state; the shape's grey at spawn
    std::int16_t bounces_left = -1;   // -1: does not bounce
    BouncePhase bounce_phase = BOUNCE_PHASE_NONE;
    std::int16_t bounce_height = 0;
    bool is_bomb = false;
    std::array<Cell, MAX_PIECE_BLOCKS + 1> blocks{};  // blocks[1..block_count]; [0] unused
    bool operator==(const FallingPiece&) const = default;
};

// The one-row move due in the next pass; the numbers are those a recording
// holds.
enum PendingStep : std::int16_t { STEP_NONE = 0, STEP_FALL = 3, STEP_RISE = 4 };
enum PendingMove : std::int16_t { MOVE_NONE = 0, MOVE_LEFT = 1, MOVE_RIGHT = 2 };

struct Game;

// How a pass (or a key) leaves the game. CUT_SHORT: the call for a piece at
// rest ended the pass itself (a playback, which follows its recording
// there).
enum class PassEnd { GO_ON, GAME_OVER, QUIT, CUT_SHORT };

// What the rules ask of the program around them in the middle of a pass:
// the clock, the pictures and waits of a row flash and a blast, the
// recorder, and what follows a piece that came to rest. A game and a
// playback each supply their own; a call left empty does nothing (an empty
// clock stands at 0, an empty rest call is the game's landing sequence), so
// the rules run without pictures when nobody needs them.
struct PassCalls {
    // The tick count now. Read again after every wait, since timers restart
    // after a flash or a blast.
    std::function<std::uint32_t()> clock;
    // The field with a full row flashed, then a short wait. The display grid
    // holds the settled blocks.
    std::function<void(const Game&, int row)> show_row_flash;
    // A bomb's blast on the settled block at (x, y), over the frame as it
    // stands, held for wait_ms milliseconds.
    std::function<void(const Game&, int x, int y, unsigned wait_ms)> show_blast;
    // A piece was placed: the row of the first block of the piece before it
    // (where that one came to rest) and its shape. The recorder's spawn event.
    std::function<void(const Game&, int previous_row, int shape)> piece_spawned;
    // A piece came to rest, or a bomb was used up (landed is set): what
    // follows, in place of the game's landing sequence (lock, score, rows,
    // the next piece). A playback reads its recording here.
    std::function<PassEnd(Game&)> piece_at_rest;

    // The calls are how the rules reach the program around them, not part
    // of a game's state: games compare by their state alone.
    bool operator==(const PassCalls&) const { return true; }
};

struct Game {
    GameConfig config;
    PassCalls calls;

    // The field (its size may change in a practice game).
    std::int16_t field_width = 0;
    std::int16_t field_height = 0;
    Grid settled_grid;
    Grid piece_layer;
    Grid display_grid;
    FallingPiece piece;
    FallingPiece saved_piece;
    bool next_is_bomb = false;  // the piece after the falling one
    std::int16_t spawn_column = 0;

    // Shapes and chance.
    EnabledShapes enabled_shapes;
    RandomGenerator random;
    int current_shape = 0;
    int next_shape = 0;

    // The game loop.
    std::int16_t level = 0;
    std::uint32_t score = 0;
    std::int16_t lines_cleared = 0;
    std::int16_t fall_delay = 0;
    std::uint32_t fall_timer = 0;
    int view = 0;
    PendingStep pending_step = STEP_NONE;
    PendingMove pending_move = MOVE_NONE;
    bool drop_active = false;
    bool drop_bonus = false;
    bool landed = false;

    // The bounce clock.
    std::uint32_t bounce_timer = 0;
    std::int16_t bounce_interval = 1;
    std::int16_t bounce_rise_count = 0;

    bool operator==(const Game&) const = default;
};

// The clock of the game's calls.
inline std::uint32_t game_clock(const Game& game) { return game.calls.clock ? game.calls.clock() : 0; }
