// Bouncing pieces: instead of coming to rest at the first touch, a bouncing
// piece springs back up a few rows and falls again, twice; the third touch
// leaves it resting, and the next contact locks it.
#pragma once

#include <cstdint>

#include "engine/game.h"

constexpr std::int16_t BOUNCES_PER_PIECE = 2;

// One piece in BOUNCE_SHARE bounces, BOUNCE_MIN_HEIGHT to
// BOUNCE_MIN_HEIGHT + BOUNCE_HEIGHT_SPREAD - 1 rows high.
constexpr int BOUNCE_SHARE = 3;
constexpr int BOUNCE_MIN_HEIGHT = 2;
constexpr int BOUNCE_HEIGHT_SPREAD = 4;

// At the spawn, after the bomb decision: may make the new piece a bouncing
// piece. Takes random numbers only while bouncing is switched on and the
// piece is not a bomb.
void set_up_bounce(Game& game);

// The piece as a bouncing piece of the given height.
void make_bouncing(FallingPiece& piece, int height);

// The fall step met the stack or the floor while the piece bounces; the
// piece is already back where it was.
void bounce_touch(Game& game, std::uint32_t now);

// One row up, the whole piece or not at all.
void rise_step(Game& game);

// The bounce clock of the wait: true when it set a rise or fall step and the
// wait ends.
bool bounce_clock(Game& game, std::uint32_t now);
// One tick of a rising bounce: counted, and the last one turns the piece to
// falling back. The playback repeats it for a key recorded in such a tick.
void count_rise_tick(Game& game, std::uint32_t now);

// Gravity does not act while the piece rises or falls back.
bool bounce_under_way(const FallingPiece& piece);
