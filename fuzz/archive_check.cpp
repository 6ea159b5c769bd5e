// "quarfal.dat" as the game reads it: the start-up's check, the index and
// the PCX decoder, alone and beside the archive tool's own reader.
#include <memory>

#include "fuzz/harness.h"
#include "make_archive/pcx_reader.h"
#include "platform/headless/headless.h"
#include "platform/little_endian.h"
#include "platform/platform.h"
#include "screen/archive.h"
#include "screen/palette.h"

namespace fuzzing {
namespace {

ArchiveIndex index_as_at_start(std::span<const std::uint8_t> archive) {
    std::array<std::uint8_t, ARCHIVE_INDEX_BYTES> bytes{};
    for (std::size_t i = 0; i < bytes.size() && ARCHIVE_INDEX_OFFSET + i < archive.size(); ++i)
        bytes[i] = archive[ARCHIVE_INDEX_OFFSET + i];
    return decode_archive_index(bytes);
}

bool is_reserved(int entry) {
    for (std::size_t i = 1; i < RESERVED_COLOURS.size(); ++i)
        if (RESERVED_COLOURS[i] == entry) return true;
    return entry == 255;
}

// The tool refuses every picture the game could not show whole; one that it
// takes must pass the start-up's check and give the game the same pixels and
// the same colours.
std::string compare_with_tool(std::span<const std::uint8_t> archive, const ImageSpan& span,
                              const ScreenBuffer& loaded) {
    if (span.start > span.end || span.end > archive.size()) return {};
    auto picture = std::make_unique<archive_maker::DecodedPcx>();
    if (!archive_maker::read_pcx(archive.subspan(span.start, span.end - span.start), *picture).empty()) return {};
    if (!archive_image_whole(ARCHIVE_NAME, span)) return "a picture the archive tool takes was called damaged";
    if (picture->pixels != loaded) return "the game and the archive tool decode a picture differently";
    for (int entry = 0; entry < 256; ++entry) {
        if (is_reserved(entry)) continue;
        const platform::DacEntry game = platform::get_dac_entry(static_cast<std::uint8_t>(entry));
        const platform::DacEntry tool = picture->palette[static_cast<std::size_t>(entry)];
        if (game.red != tool.red || game.green != tool.green || game.blue != tool.blue)
            return "the game and the archive tool read palette entry " + std::to_string(entry) + " differently";
    }
    return {};
}

// A picture the start-up's check calls whole leaves no pixel of its window as
// it was: loaded again over a picture that differs from the first load in
// every pixel of the window, its window comes out the same.
std::string check_whole_picture(std::span<const std::uint8_t> archive, const ImageSpan& span,
                                const ScreenBuffer& loaded) {
    if (!archive_image_whole(ARCHIVE_NAME, span)) return {};
    const auto field = [&](std::size_t at) { return platform::get_le16(archive, span.start + at); };
    static const auto other = std::make_unique<ScreenBuffer>();
    for (int y = field(6); y <= field(10); ++y)
        for (int x = field(4); x <= field(8); ++x) {
            const auto at = static_cast<std::size_t>(y * SCREEN_WIDTH + x);
            (*other)[at] = static_cast<std::uint8_t>(~loaded[at]);
        }
    load_archive_image(ARCHIVE_NAME, *other, RESERVED_COLOURS, span.start, span.end);
    for (int y = field(6); y <= field(10); ++y)
        for (int x = field(4); x <= field(8); ++x) {
            const auto at = static_cast<std::size_t>(y * SCREEN_WIDTH + x);
            if (loaded[at] != (*other)[at]) return "a picture called whole left part of its window as it was";
        }
    return {};
}

}  // namespace

std::string check_archive_reader(std::span<const std::uint8_t> bytes) {
    put_file(ARCHIVE_NAME, bytes);
    ArchiveIndex index;
    if (read_archive_index(ARCHIVE_NAME, index) != (bytes.size() >= ARCHIVE_INDEX_OFFSET + ARCHIVE_INDEX_BYTES))
        return "the index was read from a file that does not hold it, or not from one that does";
    for (const ImageSpan& span : {index.game_image, index.menu_image}) {
        // Into a picture nobody sees: no screen is drawn. What it held before
        // does not matter: the check of a whole picture compares a second
        // load against it.
        static const auto target = std::make_unique<ScreenBuffer>();
        if (load_archive_image(ARCHIVE_NAME, *target, RESERVED_COLOURS, span.start, span.end) != ImageResult::OK)
            return "an archive that opens did not load";
        if (std::string problem = check_whole_picture(bytes, span, *target); !problem.empty()) return problem;
    }
    return {};
}

std::string check_archive(std::span<const std::uint8_t> bytes) {
    put_file(ARCHIVE_NAME, bytes);
    headless::start_machine({});
    archive_whole(ARCHIVE_NAME);  // the start-up's check reads the index too
    const ArchiveIndex index = index_as_at_start(bytes);
    for (const ImageSpan& span : {index.game_image, index.menu_image}) {
        platform::set_video_mode(platform::MODE_GRAPHICS);
        auto target = std::make_unique<ScreenBuffer>();
        if (load_archive_image(ARCHIVE_NAME, *target, RESERVED_COLOURS, span.start, span.end) != ImageResult::OK)
            return "an archive that opens did not load";
        if (std::string problem = compare_with_tool(bytes, span, *target); !problem.empty()) return problem;
        if (std::string problem = check_whole_picture(bytes, span, *target); !problem.empty()) return problem;
    }
    return {};
}

}  // namespace fuzzing
