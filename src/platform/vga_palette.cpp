// The palette the VGA BIOS loads on a switch to mode 13h: the sixteen
// EGA colours, a grey ramp, then nine rings of 24 hues (three intensities,
// each at three saturations), and eight blacks.
#include <utility>

#include "platform.h"

namespace platform {
namespace {

// The tables keep their rows by hand.
// clang-format off
constexpr std::array<DacEntry, 16> EGA_COLOURS = {{
    {0, 0, 0},   {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
    {42, 0, 0},  {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};

constexpr std::array<std::uint8_t, 16> GREY_RAMP = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// The five levels of one hue ring, from its lowest component to its highest.
constexpr std::array<std::array<std::uint8_t, 5>, 9> RING_LEVELS = {{
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
}};
// clang-format on

// One ring walks the colour wheel from blue: red rises, blue falls, green
// rises, red falls, blue rises, green falls, four steps each.
void fill_ring(std::array<DacEntry, 256>& palette, int first, const std::array<std::uint8_t, 5>& level) {
    int red = 0, green = 0, blue = 4;  // indexes into level
    int index = first;
    auto put = [&] { palette[index++] = {level[red], level[green], level[blue]}; };
    // The component each leg moves, and which way.
    const std::array<std::pair<int*, int>, 6> legs = {
        {{&red, 1}, {&blue, -1}, {&green, 1}, {&red, -1}, {&blue, 1}, {&green, -1}}};
    for (const auto& [component, step] : legs)
        for (int i = 0; i < 4; ++i) {
            put();
            *component += step;
        }
}

std::array<DacEntry, 256> make_default_palette() {
    std::array<DacEntry, 256> palette{};
    for (int i = 0; i < 16; ++i) palette[i] = EGA_COLOURS[i];
    for (int i = 0; i < 16; ++i) palette[16 + i] = {GREY_RAMP[i], GREY_RAMP[i], GREY_RAMP[i]};
    for (int ring = 0; ring < 9; ++ring) fill_ring(palette, 32 + 24 * ring, RING_LEVELS[ring]);
    return palette;  // 248..255 stay black
}

}  // namespace

const std::array<DacEntry, 256>& default_vga_palette() {
    static const std::array<DacEntry, 256> palette = make_default_palette();
    return palette;
}

}  // namespace platform
