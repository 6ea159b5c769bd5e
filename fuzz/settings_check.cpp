// "options.cfg" as the game reads it: the record with its repairs and the
// rules it feeds, and every screen that uses it.
#include <algorithm>
#include <array>
#include <filesystem>

#include "engine/field.h"
#include "engine/levels.h"
#include "engine/pass.h"
#include "engine/shapes.h"
#include "fuzz/harness.h"
#include "fuzz/in_process.h"
#include "screen/archive.h"
#include "shell/settings_file.h"

namespace fuzzing {
namespace {

// Each tour starts the program afresh and ends, mid-screen, where its script
// ends. None presses a key that could leave the program: Enter is pressed
// on Play, where the bar starts, or right after an item's hotkey.
constexpr std::array<std::string_view, 6> TOURS = {
    // A game: each action key, the view, a pause.
    "wait 2\nkey enter\nwait 6\nkey left\nwait 2\nkey up\nwait 2\nkey space\nwait 2\nkey right\nwait 2\n"
    "key down\nwait 6\nkey r\nwait 2\nkey p\nwait 3\nkey x\nwait 12\n",
    // A practice game resized every way.
    "wait 2\nkey r\nkey enter\nwait 5\nkey a\nwait 2\nkey x\nwait 2\nkey d\nwait 2\nkey w\nwait 4\nkey down\nwait 8\n",
    "wait 2\nkey d\nkey enter\nwait 1\nkey right\nkey up\nkey left\nkey left\nkey down\nwait 2\n",
    "wait 2\nkey e\nkey enter\nwait 1\nkey right\nkey space\nkey down\nkey space\nwait 2\n",
    // The options menu, its pickers and the key box.
    "wait 2\nkey o\nkey enter\nwait 1\nkey enter\nkey down\nkey enter\nkey n\nkey enter\nkey up\nkey esc\n"
    "key m\nkey enter\nkey r\nkey r\nkey enter\nwait 1\nkey down\nkey enter\nkey z\nwait 2\n",
    "wait 2\nkey h\nkey enter\nwait 5\n",
};

constexpr std::string_view SAVE_TOUR = "wait 2\nkey s\nkey enter\nwait 2\n";

std::string unusable(const Settings& s) {
    if (s.field_width < 5 || s.field_width > 20 || s.field_height < 5 || s.field_height > 25)
        return "a field size the game cannot use was loaded";
    if (s.starting_rows < 0 || s.starting_rows > 4) return "starting rows the game cannot use were loaded";
    if (s.start_level < 0 || s.start_level > 9) return "a start level the game cannot use was loaded";
    for (const std::uint16_t value : {s.show_preview, s.colour_mode, s.bouncing, s.bombs, s.recording})
        if (value > 1) return "a switch that is neither on nor off was loaded";
    for (const KeyCode key : s.keys)
        if (!action_key_possible(key) || lower_case_key(key) != key)
            return "an action key the game never compares with was loaded";
    return {};
}

// The piece set: the shapes whose flag is on, or the seven basic ones when
// none is.
std::string check_piece_set(const Settings& s, const EnabledShapes& enabled) {
    const bool any_on = std::any_of(s.shape_enabled.begin(), s.shape_enabled.end(),
                                    [](std::uint16_t flag) { return (flag & 0xFF) == 1; });
    if (enabled.count < 1 || enabled.count > SHAPE_COUNT) return "a piece set of no shape or too many";
    for (int i = 0; i < enabled.count; ++i) {
        const int shape = enabled.shapes[static_cast<std::size_t>(i)];
        if (any_on ? (s.shape_enabled[static_cast<std::size_t>(shape)] & 0xFF) != 1 : shape >= BASIC_SHAPE_COUNT)
            return "a shape takes part that the record does not enable";
    }
    return {};
}

// The starting rows hold blocks of the look's colours, in the bottom rows
// only.
std::string check_starting_rows(const Game& game, const Settings& s) {
    for (int x = 0; x < game.field_width; ++x)
        for (int y = 0; y < game.field_height; ++y) {
            const std::uint8_t cell = grid_cell(game.settled_grid, x, y);
            if (cell == 0) continue;
            if (y < game.field_height - s.starting_rows) return "a starting block above the starting rows";
            bool of_the_look = false;
            for (int shape = 0; shape < SHAPE_COUNT; ++shape) of_the_look |= cell == shape_colour(shape, s.colour_mode);
            if (!of_the_look) return "a starting block of a colour no shape has";
        }
    return {};
}

// Each shape of the set enters at the spawn cell inside the field's columns.
std::string check_shapes_enter(Game& game) {
    for (int i = 0; i < game.enabled_shapes.count; ++i) {
        const int shape = game.enabled_shapes.shapes[static_cast<std::size_t>(i)];
        if (spawn_piece(game, game.spawn_column, SPAWN_ROW, shape) == SpawnResult::BLOCKED) continue;
        for (int k = 1; k <= game.piece.block_count; ++k) {
            const Cell block = game.piece.blocks[static_cast<std::size_t>(k)];
            if (block.x < 0 || block.x >= game.field_width || block.y >= game.field_height)
                return "a piece entered outside the field";
        }
    }
    return {};
}

// A few pieces dropped with the record's Drop key, as the game plays them
// but without a picture or a clock: every piece stays within the field's
// columns and above its floor, and the score only grows.
constexpr int DROPPED_PIECES = 3;

std::string check_dropped_pieces(Game& game) {
    if (!spawn_first_piece(game)) return {};
    std::uint32_t score = 0;
    for (int piece = 0; piece < DROPPED_PIECES; ++piece) {
        // Only the drop is looked at, whichever action the key also has.
        static_cast<void>(apply_key(game, game.config.settings.keys[ACTION_DROP]));
        game.drop_active = true;
        if (advance_pass(game) == PassEnd::GAME_OVER) return {};
        for (int k = 1; k <= game.piece.block_count; ++k) {
            const Cell block = game.piece.blocks[static_cast<std::size_t>(k)];
            if (block.x < 0 || block.x >= game.field_width || block.y >= game.field_height)
                return "a piece went outside the field";
        }
        if (game.score < score) return "the score went down";
        score = game.score;
    }
    return {};
}

}  // namespace

std::string check_settings_reader(std::span<const std::uint8_t> bytes) {
    put_file(SETTINGS_FILE, bytes);
    Settings loaded;
    load_settings(loaded);
    if (std::string problem = unusable(loaded); !problem.empty()) return problem;
    Settings reloaded = decode_settings(encode_settings(loaded));
    repair_settings(reloaded);
    if (!(reloaded == loaded)) return "a loaded record changes when it is saved and loaded again";

    // The rules the record feeds, as a game starts, without a picture.
    Game game;
    game.config.settings = loaded;
    start_game(game, start_of_settings(loaded, level_fall_delay(loaded.start_level)));
    allocate_grids(game);
    seed_random(game.random, static_cast<std::uint32_t>(bytes.size()));
    build_enabled_shapes(loaded, game.enabled_shapes);
    if (std::string problem = check_piece_set(loaded, game.enabled_shapes); !problem.empty()) return problem;
    fill_starting_rows(game);
    if (std::string problem = check_starting_rows(game, loaded); !problem.empty()) return problem;
    if (std::string problem = check_shapes_enter(game); !problem.empty()) return problem;
    return check_dropped_pieces(game);
}

std::string check_settings_file(std::span<const std::uint8_t> bytes) {
    put_file(ARCHIVE_NAME, our_archive());
    for (const char* stale : {"highscrs.dat", "record.dat", "options.cfg.new"}) std::filesystem::remove(stale);
    put_file(SETTINGS_FILE, bytes);
    const std::vector<std::uint8_t> original(bytes.begin(), bytes.end());

    Settings loaded;
    load_settings(loaded);
    if (std::string problem = unusable(loaded); !problem.empty()) return problem;

    for (const std::string_view tour : TOURS) {
        run_program(parse_key_script(tour));
        if (file_bytes(SETTINGS_FILE) != original) return "the settings file was rewritten unasked";
    }

    run_program(parse_key_script(SAVE_TOUR));
    const SettingsBytes expected = encode_settings(loaded);
    if (file_bytes(SETTINGS_FILE) != std::vector<std::uint8_t>(expected.begin(), expected.end()))
        return "saving did not write the settings that were loaded";
    Settings reloaded;
    load_settings(reloaded);
    if (!(reloaded == loaded)) return "the saved settings load back different";
    return {};
}

}  // namespace fuzzing
