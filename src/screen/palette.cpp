#include "screen/palette.h"

#include <algorithm>

#include "platform/platform.h"

void set_image_palette(std::span<const std::uint8_t, 768> rgb, std::span<const std::uint8_t> reserved) {
    // The list's first byte is its count; a list shorter than its count only
    // reserves what it holds.
    const std::size_t count = reserved.empty() ? 0 : std::min<std::size_t>(reserved[0], reserved.size() - 1);
    const auto kept = reserved.subspan(reserved.empty() ? 0 : 1, count);
    for (int i = 0; i < 255; ++i) {  // entry 255 is never written
        if (std::find(kept.begin(), kept.end(), i) != kept.end()) continue;
        platform::set_dac_entry(static_cast<std::uint8_t>(i), {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
    }
}
