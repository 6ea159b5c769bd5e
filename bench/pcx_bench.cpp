// Loading each archive picture as the menu and the game do: the palette, then
// the run-length data read through the 40000-byte chunk and decoded into a
// screen buffer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>

#include "platform/headless/headless.h"
#include "scratch_dir.h"
#include "screen/archive.h"
#include "screen/palette.h"

namespace {

enum class Picture { GAME, MENU };

void BM_LoadArchivePicture(benchmark::State& state, Picture which) {
    const ScratchDir dir;
    const std::vector<std::uint8_t>& archive = fuzzing::our_archive();
    std::array<std::uint8_t, ARCHIVE_INDEX_BYTES> index_bytes{};
    std::copy_n(archive.begin() + ARCHIVE_INDEX_OFFSET, index_bytes.size(), index_bytes.begin());
    const ArchiveIndex index = decode_archive_index(index_bytes);
    const ImageSpan span = which == Picture::GAME ? index.game_image : index.menu_image;
    headless::start_machine({});
    auto target = std::make_unique<ScreenBuffer>();
    for (auto _ : state) {
        if (load_archive_image(ARCHIVE_NAME, *target, RESERVED_COLOURS, span.start, span.end) != ImageResult::OK)
            state.SkipWithError("the picture did not load");
        benchmark::DoNotOptimize(target->data());
        benchmark::ClobberMemory();
    }
    // Bytes of the PCX file read per second; one item is one whole picture.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (span.end - span.start));
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK_CAPTURE(BM_LoadArchivePicture, game, Picture::GAME);
BENCHMARK_CAPTURE(BM_LoadArchivePicture, menu, Picture::MENU);
