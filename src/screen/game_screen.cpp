/*
 * Sets up, shows and gives back the game screen, either drawn into pictures or described to the
 * machine without drawing. take_grids and set_up_game_screen come before any frame; each frame is
 * composed from the untouched background into the game picture and then copied to video memory.
 * The two pass-call builders hand the rules a clock plus row-flash and blast callbacks that keep
 * the same waits either way, and give_back releases the pictures and grids at the end.
 */
#include "screen/game_screen.h"

#include <array>

#include "engine/field.h"
#include "platform/little_endian.h"
#include "platform/platform.h"
#include "screen/exits.h"
#include "screen/field_renderer.h"
#include "screen/font.h"
#include "screen/palette.h"

// The heap is asked three times for one grid's worth before allocate_grids runs, so a refusal ends
// the program through fatal_out_of_memory before the allocation.
void take_grids(Game& game) {
    for (int grid = 0; grid < 3; ++grid)
        if (!platform::heap_grants(grid_bytes(game))) fatal_out_of_memory();
    allocate_grids(game);
}

void set_up_game_screen(Game& game, GamePictures& pictures, const ImageSpan& game_image) {
    pictures.game = take_screen_buffer();
    pictures.background = take_screen_buffer();
    clear_grid(game.settled_grid);
    clear_buffer(*pictures.game, 0);
    platform::set_video_mode(platform::MODE_GRAPHICS);
    // A replay for tools is given no picture and reads no archive.
    if (game_image.end > game_image.start)
        load_archive_image(ARCHIVE_NAME, *pictures.background, RESERVED_COLOURS, game_image.start, game_image.end);
}

void compose_game_frame(const Game& game, GamePictures& pictures) {
    render_field(game, *pictures.game, *pictures.background, game.view, -1, game.next_shape);
}

void give_back(Game& game, GamePictures& pictures) {
    pictures.game.reset();
    pictures.background.reset();
    free_grids(game);
}

PassCalls drawn_pass_calls(GamePictures& pictures) {
    PassCalls calls;
    calls.clock = [] { return platform::tick_count(); };
    // render_field with a row shows the plain frame, then the flashed row, with both waits,
    // directly on the display.
    calls.show_row_flash = [&pictures](const Game& game, int row) {
        clear_buffer(*pictures.game, 0);
        render_field(game, *pictures.game, *pictures.background, game.view, row, game.next_shape);
    };
    calls.show_blast = [&pictures](const Game& game, int x, int y, unsigned wait_ms) {
        // Composed without a flash first, then the blast is drawn over it on the display and held
        // for wait_ms.
        compose_game_frame(game, pictures);
        show_blast(*pictures.game, game.view, game.field_width, game.field_height, x, y);
        platform::delay_ms(wait_ms);
    };
    return calls;
}

void show_game_frame(const Game& game, GamePictures& pictures) {
    compose_game_frame(game, pictures);
    copy_buffer(platform::video_memory(), *pictures.game);
}

void show_frame(const Game& game, GamePictures& pictures) {
    show_game_frame(game, pictures);
    clear_buffer(*pictures.game, 0);
}

// The 22-byte head holds overlay, view, preview flag, next shape and bomb flag in bytes 0 to 4
// (byte 5 stays 0), then little-endian colour mode, x, y, a 32-bit score, level, width and height
// from byte 6; the display grid's cells follow, so a 200-cell grid gives 222 bytes.
void describe_game_frame(const Game& game, FrameOverlay overlay, int x, int y, PictureDescription& description) {
    const Settings& settings = game.config.settings;
    const bool preview = switched_on(settings.show_preview);
    std::array<std::uint8_t, 22> head{};
    head[0] = static_cast<std::uint8_t>(overlay);
    head[1] = static_cast<std::uint8_t>(game.view);
    head[2] = preview ? 1 : 0;
    // Without the preview the shape and bomb bytes stay 0, so the next piece leaves the
    // description unchanged.
    head[3] = preview ? static_cast<std::uint8_t>(game.next_shape) : 0;
    head[4] = preview && game.next_is_bomb ? 1 : 0;
    platform::put_le16(head, 6, settings.colour_mode);
    platform::put_le16(head, 8, static_cast<std::uint16_t>(x));
    platform::put_le16(head, 10, static_cast<std::uint16_t>(y));
    platform::put_le32(head, 12, game.score);
    platform::put_le16(head, 16, static_cast<std::uint16_t>(game.level));
    platform::put_le16(head, 18, static_cast<std::uint16_t>(game.field_width));
    platform::put_le16(head, 20, static_cast<std::uint16_t>(game.field_height));
    const std::vector<std::uint8_t>& cells = game.display_grid.cells;
    description.resize(head.size() + cells.size());
    std::copy(head.begin(), head.end(), description.begin());
    std::copy(cells.begin(), cells.end(), description.begin() + static_cast<std::ptrdiff_t>(head.size()));
}

void show_undrawn_frame(const Game& game, PictureDescription& description) {
    describe_game_frame(game, FrameOverlay::NONE, 0, 0, description);
    platform::show_undrawn_picture(description);
}

PassCalls undrawn_pass_calls(PictureDescription& description) {
    PassCalls calls;
    calls.clock = [] { return platform::tick_count(); };
    calls.show_row_flash = [&description](const Game& game, int row) {
        show_undrawn_frame(game, description);
        platform::delay_ms(FLASH_SHOW_MS);
        // The flash row travels as y with x 0, as a blast cell's row does.
        describe_game_frame(game, FrameOverlay::ROW_FLASH, 0, row, description);
        platform::show_undrawn_picture(description);
        platform::delay_ms(FLASH_HOLD_MS);
    };
    calls.show_blast = [&description](const Game& game, int x, int y, unsigned wait_ms) {
        describe_game_frame(game, FrameOverlay::BLAST, x, y, description);
        platform::show_undrawn_picture(description);
        platform::delay_ms(wait_ms);
    };
    return calls;
}

void show_game_over_box() {
    ScreenBuffer& screen = platform::video_memory();
    fill_rect(131, 53, 195, 63, GAME_OVER_BOX_COLOUR, screen);
    frame_rect(131, 53, 195, 63, GAME_OVER_FRAME_COLOUR, screen);
    draw_text(134, 56, "GAME OVER!", screen, GAME_OVER_TEXT_COLOUR);
}

void wait_for_any_key() { platform::read_whole_key(); }
