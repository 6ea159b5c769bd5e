// The name pop-up after a good game and the table screen with its pulsing
// frame.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "scores/high_scores.h"
#include "screen/font.h"
#include "screen/text_input.h"

namespace {

constexpr int NAME_MAX_LENGTH = 18;
constexpr int NAME_COLUMN = 26, NAME_ROW = 26;

// The frame is drawn in this palette entry, whose colour pulses.
constexpr std::uint8_t FRAME_ENTRY = 255;
constexpr std::array<platform::DacEntry, 5> SCORE_FRAME_PULSE = {
    {{47, 47, 0}, {51, 51, 0}, {55, 55, 0}, {59, 59, 0}, {63, 63, 0}}};
constexpr std::uint32_t PULSE_TICKS = 2;

constexpr std::string_view TABLE_HEADER = "                     Score  Dimensions  Start End";

// Width, height and levels are single bytes, shown as signed numbers.
int as_signed(std::uint8_t value) { return static_cast<std::int8_t>(value); }

// The name is read up to its first zero byte and never past its 19 bytes.
std::string_view name_text(const HighScoreName& name) {
    const std::string_view bytes(reinterpret_cast<const char*>(name.data()), name.size());
    return bytes.substr(0, bytes.find('\0'));
}

void draw_entry(int rank, const HighScoreEntry& entry, ScreenBuffer& work) {
    const int y = 80 + 6 * rank;
    draw_text(7, y, std::to_string(rank + 1) + ". ", work, 15);
    draw_text(24, y, name_text(entry.name), work, 33);
    draw_text(139, y, std::to_string(entry.score), work, 14);
    const std::string size =
        std::to_string(as_signed(entry.field_width)) + "x" + std::to_string(as_signed(entry.field_height));
    draw_text(189, y, size, work, 10);
    draw_text(258, y, std::to_string(as_signed(entry.start_level) + 1), work, 12);
    draw_text(289, y, std::to_string(as_signed(entry.end_level) + 1), work, 12);
}

void draw_table(const ScreenBuffer& menu_background, const HighScoreTable& table, ScreenBuffer& work) {
    copy_buffer(work, menu_background);
    fill_rect(6, 69, 315, 142, 0, work);
    frame_rect(5, 68, 315, 142, FRAME_ENTRY, work);
    draw_text(7, 70, TABLE_HEADER, work, 15);
    for (int rank = 0; rank < HIGH_SCORE_COUNT; ++rank) draw_entry(rank, table[static_cast<std::size_t>(rank)], work);
}

// The frame runs from dim to bright and starts again, one step every two
// ticks, until a key is waiting.
void pulse_frame_until_key() {
    std::uint32_t step_time = 0;
    std::size_t pulse = 0;
    while (!platform::key_waiting()) {
        const std::uint32_t now = platform::tick_count();
        if (now < step_time) step_time = now;  // the count wrapped at midnight
        if (now - step_time >= PULSE_TICKS) {
            pulse = (pulse + 1) % SCORE_FRAME_PULSE.size();
            platform::set_dac_entry(FRAME_ENTRY, SCORE_FRAME_PULSE[pulse]);
            step_time = now;
        }
        platform::nothing_due_before(step_time + PULSE_TICKS);
    }
}

}  // namespace

void enter_high_score_name(ScreenBuffer& game_buffer, HighScoreName& name) {
    fill_rect(60, 98, 262, 145, 0, game_buffer);
    frame_rect(60, 98, 262, 145, 15, game_buffer);
    draw_text(105, 109, "YOU GOT A HIGH SCORE! ", game_buffer, 9);
    draw_text(115, 117, "Enter your name", game_buffer, 10);
    copy_buffer(platform::video_memory(), game_buffer);
    platform::discard_waiting_keys();
    // However the input ends, what was typed is the name; it may be empty.
    std::array<char, HIGH_SCORE_NAME_BYTES> typed{};
    read_line(typed, NAME_MAX_LENGTH, {}, InputMode::NO_CURSOR, NAME_COLUMN, NAME_ROW, platform::video_memory(),
              game_buffer);
    for (std::size_t i = 0; i < name.size(); ++i) name[i] = static_cast<std::uint8_t>(typed[i]);
    const auto end = std::find(typed.begin(), typed.end(), '\0');
    platform::note_high_score_name(std::string_view(typed.data(), static_cast<std::size_t>(end - typed.begin())));
}

void show_high_scores(const ScreenBuffer& menu_background, const HighScoreTable& table) {
    OwnedScreenBuffer work = take_screen_buffer();
    draw_table(menu_background, table, *work);
    copy_buffer(platform::video_memory(), *work);
    pulse_frame_until_key();
    platform::read_whole_key();
}
