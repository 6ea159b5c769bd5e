// A game set up by hand for the engine tests: grids, pictures, settings in
// a known state and a headless machine whose clock the engine may read.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/field.h"
#include "engine/game.h"
#include "engine/game_loop.h"
#include "engine/shapes.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/buffers.h"
#include "shell/program.h"
#include "engine/settings.h"

using XY = std::pair<int, int>;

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

// The settings the engine tests start from: plain pieces, colour look.
inline void set_test_settings() {
    set_default_settings(settings);
    settings.bombs = 0;
    settings.bouncing = 0;
    settings.show_preview = 0;
    settings.colour_mode = 1;
    settings.starting_rows = 0;
    settings.recording = 0;
}

// The program-wide records the engine reads, in the tests' known state while
// a test runs and as they were afterwards.
class EngineGlobals {
public:
    EngineGlobals() {
        set_test_settings();
        practice_mode = 0;
        recording_active = 0;
    }
    ~EngineGlobals() {
        settings = saved_settings_;
        practice_mode = saved_practice_;
        recording_active = saved_recording_;
        platform::set_break_handler(nullptr);
    }
    EngineGlobals(const EngineGlobals&) = delete;
    EngineGlobals& operator=(const EngineGlobals&) = delete;

private:
    Settings saved_settings_ = settings;
    std::uint16_t saved_practice_ = practice_mode;
    std::uint16_t saved_recording_ = recording_active;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { start_headless("wait 1000000\n"); }

    // An empty field of the given size with the pictures of a running game.
    void set_up_field(int width, int height) {
        game.field_width = static_cast<std::int16_t>(width);
        game.field_height = static_cast<std::int16_t>(height);
        ASSERT_TRUE(allocate_grids(game));
        game.spawn_column = spawn_column(width);
        game_picture = allocate_screen_buffer();
        background = allocate_screen_buffer();
        game.game_buffer = game_picture.get();
        game.background_buffer = background.get();
        build_enabled_shapes(settings, game.enabled_shapes);
        seed_random(game.random, 1);
        game.level = 1;
        game.fall_delay = static_cast<std::int16_t>(level_fall_delay(1));
        game.bounce_interval = 1;
        game.current_shape = 0;
        game.next_shape = 0;
    }

    // The falling piece at the given cells, block 1 first.
    void set_piece(std::initializer_list<Cell> cells, int pivot = 1, std::uint8_t colour = 12) {
        FallingPiece& piece = game.piece;
        piece = FallingPiece{};
        piece.colour = colour;
        piece.pivot = static_cast<std::int16_t>(pivot);
        piece.rotation_phase = 19;
        piece.bounces_left = -1;
        int k = 1;
        for (const Cell cell : cells) piece.blocks[static_cast<std::size_t>(k++)] = cell;
        piece.block_count = static_cast<std::int16_t>(cells.size());
        draw_piece_layer(game);
        game.saved_piece = piece;
    }

    void make_bomb() {
        game.piece.is_bomb = 1;
        game.piece.colour = BOMB_CELL;
        draw_piece_layer(game);
        game.saved_piece = game.piece;
    }

    void settle(int x, int y, std::uint8_t colour = 9) { grid_cell(game.settled_grid, x, y) = colour; }

    // Every cell of the row but the listed columns.
    void settle_row(int y, std::initializer_list<int> gaps = {}) {
        for (int x = 0; x < game.field_width; ++x) {
            bool gap = false;
            for (int g : gaps) gap = gap || g == x;
            if (!gap) settle(x, y);
        }
    }

    // The piece's blocks as (x, y), block 1 first.
    std::vector<XY> blocks() const {
        std::vector<XY> cells;
        for (int k = 1; k <= game.piece.block_count; ++k) {
            const Cell c = game.piece.blocks[static_cast<std::size_t>(k)];
            cells.emplace_back(c.x, c.y);
        }
        return cells;
    }

    // One text line of a settled row: '#' a block, 'B' a bomb cell, '.' empty.
    std::string settled_row(int y) const {
        std::string row;
        for (int x = 0; x < game.field_width; ++x) {
            const std::uint8_t v = grid_cell(game.settled_grid, x, y);
            row += v == 0 ? '.' : v == BOMB_CELL ? 'B' : '#';
        }
        return row;
    }

    int settled_count() const {
        int count = 0;
        for (std::uint8_t v : game.settled_grid.cells) count += v != 0;
        return count;
    }

    EngineGlobals globals;
    Game game;
    OwnedScreenBuffer game_picture;
    OwnedScreenBuffer background;
};

