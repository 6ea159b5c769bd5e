// A game set up by hand for the rules' own tests: the engine alone, its
// calls left empty (no machine, no pictures). A test that needs time gives
// the game a clock of its own, which stands until the test moves it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/bounce.h"
#include "engine/game.h"
#include "engine/hand_made_game.h"
#include "engine/pass.h"

class EngineTest : public HandMadeGameTest {
protected:
    // The game's clock from now on reads the test's `now`.
    void use_clock() {
        game.calls.clock = [this] { return now; };
    }

    // The wait of the game loop on the test's clock: it stands at a tick
    // while gravity or the bounce clock may end the wait there, then moves
    // on a tick.
    void wait_for_step() {
        for (;; ++now) {
            if (gravity_due(game, now)) return;
            if (bounce_clock(game, now)) return;
        }
    }

    // What a key does to the game, with a used-up bomb's landing.
    KeyEffect press(KeyCode code) {
        const KeyEffect effect = apply_key(game, code);
        if (effect == KeyEffect::BOMB_USED_UP) {
            EXPECT_EQ(after_rest(game), PassEnd::GO_ON);
        }
        return effect;
    }

    // The tick the test's clock reads, once the game has it.
    std::uint32_t now = 0;
};
