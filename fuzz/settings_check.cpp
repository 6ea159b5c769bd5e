// "options.cfg" as the game reads it, and every screen that uses it.
#include <array>
#include <filesystem>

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

}  // namespace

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
