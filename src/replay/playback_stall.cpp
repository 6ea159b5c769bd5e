// A recording the engine does not follow (its piece never reaches the
// place of the next event) would keep a replay waiting for ever. The watch
// gives up on it after STALL_PASSES passes without a byte read, or as soon
// as a pass that read nothing has left everything as the pass before it
// did: every pass after it would do the same.
#include "replay/playback_run.h"

namespace {

// The game as the pass left it, without what runs on while a replay stalls:
// its clocks, and the chance a piece at rest draws its successor with, pass
// after pass (only a recorded turn could tell that shape, and a turn is a
// byte read).
void note_game(const Game& game, Game& noted) {
    noted = game;
    noted.fall_timer = 0;
    noted.bounce_timer = 0;
    noted.random = RandomGenerator{};
    noted.current_shape = 0;
    noted.next_shape = 0;
}

}  // namespace

void note_read(StallWatch& watch) { watch.passes_since_read = 0; }

bool stalled(Playback& pb) {
    StallWatch& watch = pb.stall;
    if (++watch.passes_since_read > STALL_PASSES) return true;
    PassState& now = watch.passes[watch.this_pass];
    const PassState& before = watch.passes[1 - watch.this_pass];
    watch.this_pass = 1 - watch.this_pass;
    // Most passes move the piece: the rest is noted only when it stayed.
    now.piece = pb.game.piece;
    now.noted = watch.passes_since_read > 1 && now.piece == before.piece;
    if (!now.noted) return false;
    note_game(pb.game, now.game);
    now.place = pb.place;
    return before.noted && now.game == before.game && now.place == before.place;
}
