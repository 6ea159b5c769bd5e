// The cost of one pass of the game loop: the fall step, composing the
// display grid, the side step, render_field and the copy to video memory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "engine/field.h"
#include "engine/game.h"
#include "engine/shapes.h"
#include "game/game_loop.h"
#include "screen/buffers.h"
#include "screen/game_screen.h"

namespace {

// A game in its middle: the bottom rows mostly filled (never a full row),
// a piece falling above them, the preview on.
struct BenchGame {
    Game game;
    GamePictures pictures;
};

void fill_bottom_rows(Game& game, int rows) {
    std::uint32_t seed = 2024;
    for (int y = game.field_height - rows; y < game.field_height; ++y)
        for (int x = 0; x < game.field_width; ++x) {
            seed = seed * 1103515245u + 12345u;
            const std::uint32_t roll = (seed >> 16) % 8;
            if (x != y % game.field_width && roll < 6)
                grid_cell(game.settled_grid, x, y) = SHAPE_TABLE[roll * 4].colour;
        }
}

std::unique_ptr<BenchGame> start_bench_game(int w, int h) {
    auto bench = std::make_unique<BenchGame>();
    Game& game = bench->game;
    game.field_width = static_cast<std::int16_t>(w);
    game.field_height = static_cast<std::int16_t>(h);
    set_default_settings(game.config.settings);
    game.config.settings.bombs = 0;
    game.config.settings.bouncing = 0;
    game.config.settings.colour_mode = 1;
    game.config.settings.show_preview = 1;
    game.calls = drawn_pass_calls(bench->pictures);
    allocate_grids(game);
    game.spawn_column = spawn_column(w);
    bench->pictures.game = allocate_screen_buffer();
    bench->pictures.background = allocate_screen_buffer();
    for (std::size_t i = 0; i < SCREEN_BYTES; ++i)
        (*bench->pictures.background)[i] = static_cast<std::uint8_t>(i * 7 / 320);
    build_enabled_shapes(game.config.settings, game.enabled_shapes);
    seed_random(game.random, 7);
    game.level = 1;
    game.fall_delay = static_cast<std::int16_t>(level_fall_delay(1));
    fill_bottom_rows(game, h / 2);
    game.current_shape = 1;
    game.next_shape = 2;
    spawn_piece(game, game.spawn_column, SPAWN_ROW, game.current_shape);
    return bench;
}

void BM_GamePass(benchmark::State& state, int w, int h) {
    auto bench = start_bench_game(w, h);
    Game& game = bench->game;
    int pass = 0;
    for (auto _ : state) {
        // Back to the top before the piece reaches the filled rows, so that
        // every pass is a plain fall and side step.
        if (game.piece.blocks[1].y >= h / 2 - 4) {
            make_piece(game, game.current_shape);
            place_piece(game, game.spawn_column, SPAWN_ROW, game.current_shape);
        }
        game.pending_step = STEP_FALL;
        game.pending_move = (++pass & 1) ? MOVE_LEFT : MOVE_RIGHT;
        play_pass(game, bench->pictures);
        benchmark::DoNotOptimize(platform::video_memory().data());
    }
    benchmark::ClobberMemory();
}

BENCHMARK_CAPTURE(BM_GamePass, 10x20, 10, 20);
BENCHMARK_CAPTURE(BM_GamePass, 20x25, 20, 25);

}  // namespace
