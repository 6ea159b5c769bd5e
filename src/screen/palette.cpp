#include "screen/palette.h"

#include <algorithm>
#include <array>

#include "platform/platform.h"

void set_image_palette(std::span<const std::uint8_t, 768> rgb, std::span<const std::uint8_t> reserved) {
    // The list's first byte is its count; a list shorter than its count only
    // reserves what it holds.
    const std::size_t count = reserved.empty() ? 0 : std::min<std::size_t>(reserved[0], reserved.size() - 1);
    std::array<bool, 256> kept{};
    for (const std::uint8_t entry : reserved.subspan(reserved.empty() ? 0 : 1, count)) kept[entry] = true;
    for (int i = 0; i < 255; ++i) {  // entry 255 is never written
        if (kept[static_cast<std::size_t>(i)]) continue;
        platform::set_dac_entry(static_cast<std::uint8_t>(i), {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
    }
}
