#include "screen/game_screen.h"

#include "engine/field.h"
#include "platform/platform.h"
#include "screen/exits.h"
#include "screen/field_renderer.h"
#include "screen/font.h"
#include "screen/palette.h"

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
    load_archive_image(ARCHIVE_NAME, *pictures.background, RESERVED_COLOURS, game_image.start, game_image.end);
}

void give_back(Game& game, GamePictures& pictures) {
    pictures.game.reset();
    pictures.background.reset();
    free_grids(game);
}

PassCalls drawn_pass_calls(GamePictures& pictures) {
    PassCalls calls;
    calls.clock = [] { return platform::tick_count(); };
    calls.show_row_flash = [&pictures](const Game& game, int row) {
        clear_buffer(*pictures.game, 0);
        render_field(game, *pictures.game, *pictures.background, game.view, row, game.next_shape);
    };
    calls.show_blast = [&pictures](const Game& game, int x, int y, unsigned wait_ms) {
        render_field(game, *pictures.game, *pictures.background, game.view, -1, game.next_shape);
        show_blast(*pictures.game, game.view, game.field_width, game.field_height, x, y);
        platform::delay_ms(wait_ms);
    };
    return calls;
}

void show_game_frame(const Game& game, GamePictures& pictures) {
    render_field(game, *pictures.game, *pictures.background, game.view, -1, game.next_shape);
    copy_buffer(video_memory(), *pictures.game);
}

void show_frame(const Game& game, GamePictures& pictures) {
    show_game_frame(game, pictures);
    clear_buffer(*pictures.game, 0);
}

void show_game_over_box() {
    ScreenBuffer& screen = video_memory();
    fill_rect(131, 53, 195, 63, GAME_OVER_BOX_COLOUR, screen);
    frame_rect(131, 53, 195, 63, GAME_OVER_FRAME_COLOUR, screen);
    draw_text(134, 56, "GAME OVER!", screen, GAME_OVER_TEXT_COLOUR);
}

void wait_for_any_key() {
    if (platform::read_key() == 0) platform::read_key();
}
