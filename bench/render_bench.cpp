// The cost of composing one game screen, beside the plain 64000-byte copy it
// is measured against.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "engine/game.h"
#include "engine/shapes.h"
#include "screen/buffers.h"
#include "screen/field_renderer.h"

namespace {

// A game in its middle: the lower half of the field mostly filled with
// blocks of the shapes' colours, a piece on its way down, the preview on.
struct BenchGame {
    Game game;
    ScreenBuffer screen{};
    ScreenBuffer background{};
};

void fill_half_field(Game& game, int w, int h) {
    game.field_width = static_cast<std::int16_t>(w);
    game.field_height = static_cast<std::int16_t>(h);
    game.display_grid.width = game.field_width;
    game.display_grid.height = game.field_height;
    game.display_grid.cells.assign(static_cast<std::size_t>(w * h), 0);
    std::uint32_t seed = 12345;
    for (int y = h / 2; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            const std::uint32_t roll = (seed >> 16) % 8;
            if (roll < 6) game.display_grid.cells[static_cast<std::size_t>(x * h + y)] = SHAPE_TABLE[roll * 4].colour;
        }
    // A vertical bar falling in the upper half.
    for (int y = 2; y < 6; ++y)
        game.display_grid.cells[static_cast<std::size_t>((w / 2) * h + y)] = SHAPE_TABLE[0].colour;
}

void BM_RenderField(benchmark::State& state, int w, int h) {
    auto bench = std::make_unique<BenchGame>();
    set_default_settings(bench->game.config.settings);
    bench->game.config.settings.colour_mode = 1;
    bench->game.config.settings.show_preview = 1;
    for (std::size_t i = 0; i < SCREEN_BYTES; ++i) bench->background[i] = static_cast<std::uint8_t>(i * 7 / 320);
    bench->game.score = 12345;
    bench->game.level = 4;
    fill_half_field(bench->game, w, h);
    for (auto _ : state) {
        render_field(bench->game, bench->screen, bench->background, 0, -1, 13);
        benchmark::DoNotOptimize(bench->screen.data());
        benchmark::ClobberMemory();
    }
}

void BM_Memcpy64000(benchmark::State& state) {
    auto src = std::make_unique<ScreenBuffer>();
    auto dst = std::make_unique<ScreenBuffer>();
    src->fill(7);
    for (auto _ : state) {
        std::memcpy(dst->data(), src->data(), SCREEN_BYTES);
        benchmark::DoNotOptimize(dst->data());
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK_CAPTURE(BM_RenderField, 10x20, 10, 20);
BENCHMARK_CAPTURE(BM_RenderField, 20x25, 20, 25);
BENCHMARK(BM_Memcpy64000);

// The one main of quarryfall-bench; the other bench files only register.
BENCHMARK_MAIN();
