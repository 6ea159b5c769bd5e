// A game set up by hand, cell by cell, for the rules' own tests and the game
// loop's: settings in a known state, an empty field at level 1, a piece
// where the test puts it, settled cells, and the field read back as text.
// Only the rules: the game loop's fixture adds the machine and the pictures.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/field.h"
#include "engine/game.h"
#include "engine/levels.h"
#include "engine/settings.h"
#include "engine/shapes.h"

using XY = std::pair<int, int>;

// The settings the engine tests start from: plain pieces, colour look.
inline Settings test_settings() {
    Settings s;
    set_default_settings(s);
    s.bombs = 0;
    s.bouncing = 0;
    s.show_preview = 0;
    s.colour_mode = 1;
    s.starting_rows = 0;
    s.recording = 0;
    return s;
}

class HandMadeGameTest : public ::testing::Test {
protected:
    void SetUp() override { game.config.settings = test_settings(); }

    // An empty field of the given size, at level 1.
    void set_up_field(int width, int height) {
        game.field_width = static_cast<std::int16_t>(width);
        game.field_height = static_cast<std::int16_t>(height);
        allocate_grids(game);
        game.spawn_column = spawn_column(width);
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
        game.piece.is_bomb = true;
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

    Game game;
    // The settings the game runs with.
    Settings& settings = game.config.settings;
};
