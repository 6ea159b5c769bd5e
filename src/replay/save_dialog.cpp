// The save dialog: keeps the last recording under a name of the player's
// choice with the extension ".qfr". Saving is a rename of "record.dat".
#include "replay/save_dialog.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/keys.h"
#include "platform/platform.h"
#include "replay/recording_format.h"
#include "screen/font.h"
#include "screen/text_input.h"

namespace {

constexpr std::string_view PLAYBACK_EXTENSION = ".qfr";
constexpr int SAVE_NAME_MAX = 8;
constexpr int INPUT_COLUMN = 26, INPUT_ROW = 26;
constexpr std::uint8_t BOX_COLOUR = 0, BOX_FRAME_COLOUR = 15;
constexpr std::uint8_t FIRST_LINE_COLOUR = 9, SECOND_LINE_COLOUR = 10;

void draw_box(ScreenBuffer& work, const ScreenBuffer& menu_background, std::string_view first,
              std::string_view second) {
    copy_buffer(work, menu_background);
    fill_rect(60, 98, 262, 145, BOX_COLOUR, work);
    frame_rect(60, 98, 262, 145, BOX_FRAME_COLOUR, work);
    draw_text(105, 109, first, work, FIRST_LINE_COLOUR);
    draw_text(115, 117, second, work, SECOND_LINE_COLOUR);
}

void show_box(ScreenBuffer& work, const ScreenBuffer& menu_background, std::string_view first,
              std::string_view second) {
    draw_box(work, menu_background, first, second);
    copy_buffer(platform::video_memory(), work);
}

// Everything from the first '.' on is dropped and ".qfr" appended.
std::string playback_file_name(std::string_view typed) {
    return std::string(typed.substr(0, typed.find('.'))) + std::string(PLAYBACK_EXTENSION);
}

// A name that stays one plain file in the current directory on every
// system: letters, digits, '-' and '_' before the extension, at least one.
bool is_safe_name(std::string_view file_name) {
    const std::string_view stem = file_name.substr(0, file_name.size() - PLAYBACK_EXTENSION.size());
    return !stem.empty() && std::all_of(stem.begin(), stem.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// Asks "Overwrite? Y/N"; true for 'y'.
bool overwrite_confirmed(ScreenBuffer& work, const ScreenBuffer& menu_background) {
    show_box(work, menu_background, " File already exists ", "Overwrite? Y/N");
    platform::discard_waiting_keys();
    for (;;) {
        const platform::Key key = platform::read_whole_key_lower_cased();
        if (key.extended) continue;
        if (key.code == 'y') return true;
        if (key.code == 'n') return false;
    }
}

void report_invalid_name(ScreenBuffer& work, const ScreenBuffer& menu_background) {
    show_box(work, menu_background, " Invalid Filename  ", " Can not open file ");
    platform::discard_waiting_keys();
    platform::read_whole_key();
}

enum class SaveStep { ASK_AGAIN, DONE };

// The file a save under `name` replaces, when one stands there: the
// directory search ignores case, as the file system the game was made for
// did; of several names that differ only in case, the one typed exactly.
std::optional<std::string> file_to_replace(const std::string& name) {
    const std::vector<std::string> existing = platform::find_files(name);
    if (existing.empty()) return std::nullopt;
    const auto exact = std::find(existing.begin(), existing.end(), name);
    return exact != existing.end() ? *exact : existing.front();
}

// Whether a new file can be made under the name: it is made and removed.
bool can_create(const std::string& name) {
    platform::File test = platform::file_open(name, platform::FileMode::CREATE);
    if (!test) return false;
    platform::file_close(test);
    platform::file_delete(name);
    return true;
}

// One name typed and Enter pressed: saved, or the question is asked again.
SaveStep save_under(std::string_view typed, const platform::FileIdentity& recording, ScreenBuffer& work,
                    const ScreenBuffer& menu_background) {
    const std::string name = playback_file_name(typed);
    if (!is_safe_name(name)) {
        report_invalid_name(work, menu_background);
        return SaveStep::ASK_AGAIN;
    }
    const std::optional<std::string> old = file_to_replace(name);
    if (old && !overwrite_confirmed(work, menu_background)) return SaveStep::ASK_AGAIN;
    if (!old && !can_create(name)) {
        report_invalid_name(work, menu_background);
        return SaveStep::ASK_AGAIN;
    }
    // Only this game's recording is saved: a file that took its name since
    // (another game's, a link, a FIFO) is never moved.
    if (platform::file_identity(RECORDING_FILE_NAME) != recording) {
        report_invalid_name(work, menu_background);
        return SaveStep::DONE;
    }
    // The rename replaces the old file in one step: it is gone only once the
    // new one stands, and a file that may not be replaced stays as it was.
    if (!platform::file_rename(RECORDING_FILE_NAME, old.value_or(name))) {
        report_invalid_name(work, menu_background);
        return SaveStep::ASK_AGAIN;
    }
    return SaveStep::DONE;
}

}  // namespace

bool save_playback_dialog(const ScreenBuffer& menu_background, const platform::FileIdentity& recording) {
    const OwnedScreenBuffer work = take_screen_buffer();
    for (;;) {
        draw_box(*work, menu_background, "Save Playback To :    ", "Enter filename");
        platform::discard_waiting_keys();
        copy_buffer(platform::video_memory(), *work);
        std::array<char, 80> typed{};
        if (read_line(typed, SAVE_NAME_MAX, "", InputMode::CURSOR, INPUT_COLUMN, INPUT_ROW, platform::video_memory(),
                      *work) == InputEnd::ESCAPE)
            return false;
        if (save_under(typed.data(), recording, *work, menu_background) == SaveStep::DONE) return true;
    }
}
