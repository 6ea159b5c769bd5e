// A game set up by hand for the tests of the game loop and the game screen:
// the rules' hand-made game with the game screen's pictures and calls and a
// headless machine whose clock the game reads.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/hand_made_game.h"
#include "game/game_loop.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/buffers.h"
#include "screen/game_screen.h"

// What the test's break handler throws when a script is used up.
struct ScriptEnded : std::runtime_error {
    ScriptEnded() : std::runtime_error("the key script is used up") {}
};

[[noreturn]] inline void throw_script_ended() { throw ScriptEnded{}; }

inline void start_headless(std::string_view script_text) {
    headless::Script script;
    std::string error;
    ASSERT_TRUE(headless::parse_script(script_text, script, error)) << error;
    headless::start_machine(script);
    platform::set_break_handler(throw_script_ended);
}

// The virtual clock in BIOS ticks; reading it lets no time pass.
inline std::uint32_t ticks_now() { return static_cast<std::uint32_t>(headless::virtual_time() / 65536); }

class GameTest : public HandMadeGameTest {
protected:
    void SetUp() override {
        HandMadeGameTest::SetUp();
        start_headless("wait 1000000\n");
        game.calls = drawn_pass_calls(pictures);
    }
    void TearDown() override { platform::set_break_handler(nullptr); }

    // An empty field of the given size with the pictures of a running game.
    void set_up_field(int width, int height) {
        HandMadeGameTest::set_up_field(width, height);
        pictures.game = allocate_screen_buffer();
        pictures.background = allocate_screen_buffer();
    }

    GamePictures pictures;
};
