// Bombs: pieces drawn with the bomb sprite that never come to rest. Each
// block blasts the first settled block it runs into and vanishes with it;
// when the last block is gone the bomb counts as a piece that came to rest.
#pragma once

#include <array>
#include <cstdint>

#include "engine/game.h"

constexpr int BOMB_CHANCE = 9;

// At each spawn: whether the piece after the new one is a bomb. Takes no
// random number while bombs are switched off.
void draw_next_is_bomb(Game& game);

// The step of the bomb that was just taken; after a turn, blocks outside the
// field vanish without a blast.
enum class BombStep { AFTER_FALL, AFTER_SIDE_STEP, AFTER_TURN };

// Blasts what the bomb's blocks entered and drops the blocks that are gone;
// each blast is shown through the game's calls.
// True when the bomb is used up: piece_layer is then empty, the display
// recomposed without it, and the shapes have moved on; the caller runs the
// landing sequence.
bool resolve_bomb(Game& game, BombStep step);

// The pivot after a block was removed: the block nearest to the others.
void choose_pivot_again(FallingPiece& piece);
