// The main menu: ten items under a highlight bar, six palette entries
// rotating while it waits, and every other screen started from here.
#include "shell/main_menu.h"

#include <array>
#include <optional>
#include <string_view>

#include "engine/game_config.h"
#include "engine/levels.h"
#include "game/game_loop.h"
#include "platform/platform.h"
#include "replay/file_chooser.h"
#include "replay/playback.h"
#include "replay/save_dialog.h"
#include "scores/high_scores.h"
#include "screen/archive.h"
#include "screen/font.h"
#include "screen/palette.h"
#include "shell/screens.h"
#include "shell/ways_out.h"

namespace {

constexpr int MENU_ITEM_COUNT = 10;
// The rows of the menu, top to bottom.
enum class MenuRow {
    PLAY,
    DIMENSIONS,
    PIECES,
    OPTIONS,
    PRACTICE,
    HIGHSCORES,
    SAVE_PLAYBACK,
    SAVE_OPTIONS,
    PLAYBACK,
    QUIT
};

struct MenuItem {
    std::string_view text;
    std::uint8_t colour;
};

constexpr std::array<MenuItem, MENU_ITEM_COUNT> MENU_ITEMS = {{
    {" (P)lay", 44},
    {" (D)imensions Menu ", 48},
    {" (E)xtended Piece Selection ", 10},
    {" (O)ptions Menu ", 44},
    {" (P)ractice on the current starting level", 44},
    {" (H)ighscores", 44},
    {" (S)ave Playback", 38},  // 15 while a recording waits to be saved
    {" (S)ave options to configuration file", 46},
    {" (P)layback", 46},
    {" (Q)uit", 46},
}};

constexpr std::array<std::uint8_t, 6> MENU_CYCLE_ENTRIES = {1, 32, 55, 126, 127, 197};
constexpr std::uint32_t MENU_CYCLE_TICKS = 4;

struct MainMenu {
    Session& session;
    OwnedScreenBuffer background;
    OwnedScreenBuffer work;
    MenuRow cursor = MenuRow::PLAY;
    std::uint32_t palette_step_time = 0;
    // A recorded game waits to be saved under a name: the file it left.
    std::optional<platform::FileIdentity> save_playback_available;
};

void draw_menu(MainMenu& menu) {
    ScreenBuffer& work = *menu.work;
    copy_buffer(work, *menu.background);
    const int bar = static_cast<int>(menu.cursor);
    fill_rect(0, 44 + 15 * bar, 319, 53 + 15 * bar, HIGHLIGHT_BAR_COLOUR, work);
    for (int i = 0; i < MENU_ITEM_COUNT; ++i) {
        std::uint8_t colour = MENU_ITEMS[i].colour;
        if (static_cast<MenuRow>(i) == MenuRow::SAVE_PLAYBACK && menu.save_playback_available) colour = 15;
        draw_text(1, 46 + 15 * i, MENU_ITEMS[i].text, work, colour);
    }
    copy_buffer(platform::video_memory(), work);
}

// Every entry takes the colour its predecessor in the list had.
void rotate_menu_colours(MainMenu& menu) {
    const std::uint32_t now = platform::tick_count();
    if (now < menu.palette_step_time) menu.palette_step_time = now;  // midnight
    if (now - menu.palette_step_time >= MENU_CYCLE_TICKS) {
        const platform::DacEntry first = platform::get_dac_entry(MENU_CYCLE_ENTRIES[0]);
        for (int k = 5; k >= 1; --k)
            platform::set_dac_entry(MENU_CYCLE_ENTRIES[(k + 1) % 6], platform::get_dac_entry(MENU_CYCLE_ENTRIES[k]));
        platform::set_dac_entry(MENU_CYCLE_ENTRIES[1], first);
        menu.palette_step_time = now;
    }
    platform::nothing_due_before(menu.palette_step_time + MENU_CYCLE_TICKS);
}

void wait_for_key(MainMenu& menu) {
    while (!platform::key_waiting()) rotate_menu_colours(menu);
}

// The screens run while the menu has given its working buffer back.
template <typename Screen>
void run_without_work_buffer(MainMenu& menu, Screen screen) {
    menu.work.reset();
    screen();
    menu.work = take_screen_buffer();
}

void play_from_menu(MainMenu& menu, bool practice) {
    Session& session = menu.session;
    const GameConfig config{session.settings, practice, switched_on(session.settings.recording)};
    // Only a recording the game made, with its first piece in it, is
    // offered: one that could not be made leaves nothing of this game.
    run_without_work_buffer(menu, [&config, &menu, &session] {
        play_game(config, level_fall_delay(config.settings.start_level), session.archive_index.game_image,
                  session.high_scores, session.last_game);
        menu.save_playback_available = session.last_game.recording;
    });
}

// A settings screen, given the menu picture and the settings it changes.
void run_settings_screen(MainMenu& menu, void (*screen)(const ScreenBuffer&, Settings&)) {
    run_without_work_buffer(menu, [&menu, screen] { screen(*menu.background, menu.session.settings); });
}

void show_invalid_playback(const ScreenBuffer& background) {
    ScreenBuffer& screen = platform::video_memory();
    copy_buffer(screen, background);
    fill_rect(95, 92, 225, 103, 0, screen);
    frame_rect(95, 92, 225, 103, 15, screen);
    draw_text(97, 95, "Invalid Playback File", screen, 46);
    platform::read_whole_key();
}

void run_playbacks(MainMenu& menu) {
    run_without_work_buffer(menu, [&menu] {
        for (;;) {
            const std::optional<std::string> name = run_playback_chooser(*menu.background);
            if (!name) return;
            // The playback runs with the settings of the recording; the
            // player's stay as they are.
            if (play_recording(name->c_str(), menu.session.archive_index.game_image) != PlaybackResult::OK)
                show_invalid_playback(*menu.background);
        }
    });
}

// Played as the menu's Playback plays a chosen file, but once, straight to
// the menu after; the file was made for this and goes with it.
void play_handed_recording(MainMenu& menu) {
    std::string& name = menu.session.handed_recording;
    if (name.empty()) return;
    run_without_work_buffer(menu, [&menu, &name] {
        const PlaybackResult result = play_recording(name.c_str(), menu.session.archive_index.game_image);
        platform::file_delete(name);
        if (result != PlaybackResult::OK) show_invalid_playback(*menu.background);
    });
    name.clear();
}

void carry_out_item(MainMenu& menu) {
    const ScreenBuffer& background = *menu.background;
    Session& session = menu.session;
    switch (menu.cursor) {
        case MenuRow::PLAY: play_from_menu(menu, false); break;
        case MenuRow::PRACTICE: play_from_menu(menu, true); break;
        case MenuRow::DIMENSIONS: run_settings_screen(menu, run_dimensions_screen); break;
        case MenuRow::PIECES: run_settings_screen(menu, run_piece_selection); break;
        case MenuRow::OPTIONS: run_settings_screen(menu, run_options_menu); break;
        case MenuRow::HIGHSCORES:
            run_without_work_buffer(menu, [&] { show_high_scores(background, session.high_scores); });
            break;
        case MenuRow::SAVE_PLAYBACK:
            if (!menu.save_playback_available) break;
            run_without_work_buffer(menu, [&] {
                if (save_playback_dialog(background, *menu.save_playback_available))
                    menu.save_playback_available.reset();
            });
            menu.cursor = MenuRow::PLAY;
            break;
        case MenuRow::SAVE_OPTIONS: save_settings(session.settings); break;
        case MenuRow::PLAYBACK: run_playbacks(menu); break;
        case MenuRow::QUIT: shut_down();
    }
}

// The arrows step over Save Playback while there is nothing to save.
void move_bar(MainMenu& menu, int step) {
    int row = static_cast<int>(menu.cursor) + step;
    if (static_cast<MenuRow>(row) == MenuRow::SAVE_PLAYBACK && !menu.save_playback_available) row += step;
    if (row >= MENU_ITEM_COUNT) row = 0;
    if (row < 0) row = MENU_ITEM_COUNT - 1;
    menu.cursor = static_cast<MenuRow>(row);
}

// 'p' visits the three items that begin with P in turn.
MenuRow next_p_item(MenuRow cursor) {
    if (cursor == MenuRow::PLAY) return MenuRow::PRACTICE;
    if (cursor == MenuRow::PRACTICE) return MenuRow::PLAYBACK;
    if (cursor == MenuRow::PLAYBACK) return MenuRow::PLAY;
    if (cursor < MenuRow::PRACTICE) return MenuRow::PLAY;
    if (cursor < MenuRow::PLAYBACK) return MenuRow::PRACTICE;
    return MenuRow::PLAYBACK;
}

// 's' moves between the two save items while both can be chosen.
MenuRow next_s_item(MenuRow cursor, bool save_playback_available) {
    if (!save_playback_available) return MenuRow::SAVE_OPTIONS;
    if (cursor == MenuRow::SAVE_PLAYBACK) return MenuRow::SAVE_OPTIONS;
    if (cursor == MenuRow::SAVE_OPTIONS) return MenuRow::SAVE_PLAYBACK;
    return cursor < MenuRow::SAVE_PLAYBACK ? MenuRow::SAVE_PLAYBACK : MenuRow::SAVE_OPTIONS;
}

void apply_hotkey(MainMenu& menu, std::uint8_t key) {
    switch (key) {
        case 'p': menu.cursor = next_p_item(menu.cursor); break;
        case 'r': menu.cursor = MenuRow::PRACTICE; break;
        case 'd': menu.cursor = MenuRow::DIMENSIONS; break;
        case 'e': menu.cursor = MenuRow::PIECES; break;
        case 'o': menu.cursor = MenuRow::OPTIONS; break;
        case 'h': menu.cursor = MenuRow::HIGHSCORES; break;
        case 'q': menu.cursor = MenuRow::QUIT; break;
        case 's': menu.cursor = next_s_item(menu.cursor, menu.save_playback_available.has_value()); break;
        default: break;
    }
}

void handle_menu_key(MainMenu& menu) {
    const platform::Key key = platform::read_whole_key_lower_cased();
    if (key.extended) {
        if (key.code == platform::SCAN_DOWN) move_bar(menu, +1);
        if (key.code == platform::SCAN_UP) move_bar(menu, -1);
        return;
    }
    if (key.code == KEY_ENTER || key.code == KEY_LINE_FEED) carry_out_item(menu);
    apply_hotkey(menu, key.code);
}

}  // namespace

void run_main_menu(Session& session) {
    platform::set_video_mode(platform::MODE_GRAPHICS);
    MainMenu menu{session, take_screen_buffer(), take_screen_buffer(), MenuRow::PLAY, 0, std::nullopt};
    const ImageSpan& menu_image = session.archive_index.menu_image;
    load_archive_image(ARCHIVE_NAME, *menu.background, RESERVED_COLOURS, menu_image.start, menu_image.end);
    play_handed_recording(menu);
    for (;;) {
        draw_menu(menu);
        wait_for_key(menu);
        handle_menu_key(menu);
    }
}
