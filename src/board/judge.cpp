/*
 * Decides whether a replayed recording counts on the board and builds a Judgement from the
 * replay's outcome and the recording's header. judge_recording runs its checks in a fixed order
 * and stops at the first that fails. It fails through refused, which keeps whatever rules and
 * outcome were filled in by then.
 */
#include "board/judge.h"

#include "engine/levels.h"
#include "engine/settings.h"
#include "engine/shapes.h"
#include "replay/recording_format.h"

namespace {

// The starting rows take a random shape's colour among the first thirty.
constexpr int STARTING_ROW_SHAPES = 30;

// Empty for OK, a result judge_recording never passes here.
const char* why_not_a_recording(PlaybackResult result) {
    switch (result) {
        case PlaybackResult::CANNOT_OPEN: return "the recording could not be read";
        case PlaybackResult::BAD_MAGIC: return "not a recording of the game";
        case PlaybackResult::NO_FIRST_SPAWN: return "the recording holds no piece";
        case PlaybackResult::OK: break;
    }
    return "";
}

// END_MARKER is the only ending with no reason; a value outside the listed cases falls through to
// the last line.
const char* why_not_a_whole_game(PlaybackEnd end) {
    switch (end) {
        case PlaybackEnd::END_MARKER: return "";
        case PlaybackEnd::END_OF_FILE: return "the recording is cut short";
        case PlaybackEnd::BLOCKED: return "a recorded piece found no room: the game ended otherwise";
        case PlaybackEnd::RECORDED_QUIT: return "the game was quit";
        case PlaybackEnd::DAMAGED: return "the recording is damaged";
        case PlaybackEnd::STALLED: return "the replay stalled: the recording does not follow the game";
        case PlaybackEnd::WATCHER_QUIT: return "the replay was stopped";
    }
    return "the replay ended unexpectedly";
}

bool possible_rules(const RuleSet& rules) {
    return rules.starting_rows >= 0 && rules.starting_rows <= MAX_STARTING_ROWS;
}

// The field the game starts with: blocks only in the starting rows at the
// bottom, each of a colour the starting rows are filled with.
bool possible_starting_field(const PlaybackHeader& header, std::span<const std::uint8_t> field,
                             std::int16_t starting_rows) {
    const Settings settings = decode_settings(header.settings);
    // Indexed by a cell's byte, so 256 entries cover every value; true for each colour one of the
    // first thirty shapes has in the recording's colour mode.
    std::array<bool, 256> colour_used{};
    for (int shape = 0; shape < STARTING_ROW_SHAPES; ++shape)
        colour_used[shape_colour(shape, settings.colour_mode)] = true;
    const int height = header.field_height;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == 0) continue;
        // The cells run down each column in turn, so the remainder by the height is the row: with
        // a height of 20 and 3 starting rows, only rows 17 to 19 may hold a block.
        const int row = static_cast<int>(i % static_cast<std::size_t>(height));
        if (row < height - starting_rows || !colour_used[field[i]]) return false;
    }
    return true;
}

std::uint32_t dealt_by(const RuleSet& rules) {
    // Bits 0 to 6 are the seven basic shapes, always dealt, and the rules' extra shapes sit above
    // them: extra_shapes of 3 gives 0x7F | 0x180, that is 0x1FF.
    constexpr std::uint32_t BASIC_SHAPES = (1u << 7) - 1;
    return BASIC_SHAPES | (rules.extra_shapes << 7);
}

// Taken by value, so the rules and outcome set so far go back with the reason.
Judgement refused(Judgement judgement, const char* reason) {
    judgement.counts = false;
    judgement.reason = reason;
    return judgement;
}

}  // namespace

Judgement judge_recording(std::span<const std::uint8_t> recording, const std::optional<PlaybackOutcome>& verdict,
                          std::uint32_t shapes_dealt) {
    Judgement judgement;
    if (!verdict) return refused(judgement, "the replay did not finish in time");
    judgement.outcome = *verdict;
    if (verdict->result != PlaybackResult::OK) return refused(judgement, why_not_a_recording(verdict->result));
    // A recording that replayed has its whole header.
    const PlaybackHeader header = decode_header(recording.first<PLAYBACK_HEADER_BYTES>());
    judgement.rules = rule_set_of(header);
    // Practice is checked before the ending, so a quit practice game is refused as practice.
    if (header.practice != 0) return refused(judgement, "a practice game never counts");
    if (verdict->ended_by != PlaybackEnd::END_MARKER)
        return refused(judgement, why_not_a_whole_game(verdict->ended_by));
    if (!possible_rules(judgement.rules)) return refused(judgement, "settings the game cannot make");
    if (static_cast<std::int8_t>(header.fall_delay) != level_fall_delay(judgement.rules.start_level))
        return refused(judgement, "a start the game does not make");
    const std::size_t cells =
        static_cast<std::size_t>(header.field_width) * static_cast<std::size_t>(header.field_height);
    // The length is checked first, so subspan never reaches past the recording's bytes.
    if (recording.size() < PLAYBACK_HEADER_BYTES + cells ||
        !possible_starting_field(header, recording.subspan(PLAYBACK_HEADER_BYTES, cells),
                                 judgement.rules.starting_rows))
        return refused(judgement, "a starting field the game does not make");
    // Any bit dealt outside the rules' mask refuses the game.
    if ((shapes_dealt & ~dealt_by(judgement.rules)) != 0) return refused(judgement, "a piece these rules do not deal");
    judgement.counts = true;
    return judgement;
}
