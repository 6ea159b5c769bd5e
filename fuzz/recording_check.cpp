// Recordings replayed with nobody watching, as the headless replay does:
// with every frame drawn, and for the verdict alone.
#include <filesystem>
#include <limits>

#include "fuzz/harness.h"
#include "fuzz/in_process.h"
#include "replay/playback.h"
#include "replay/recording_format.h"
#include "screen/archive.h"

namespace fuzzing {
namespace {

// The recording's name in the scratch directory; check_recording keeps only this file and the
// archive, and takes any other file found after the replays as written by a replay.
constexpr const char* REPLAYED_FILE = "fuzzed.qfr";

bool is_playback_result(PlaybackResult result) {
    return result == PlaybackResult::OK || result == PlaybackResult::CANNOT_OPEN ||
           result == PlaybackResult::BAD_MAGIC || result == PlaybackResult::NO_FIRST_SPAWN;
}

// Only an OK outcome is checked further: its field must lie within the practice limits, and
// settled must hold exactly width times height cells, so a 10 by 20 field needs 200.
std::string check_outcome(const PlaybackOutcome& outcome) {
    if (!is_playback_result(outcome.result)) return "a replay gave a result the playback does not have";
    if (outcome.result != PlaybackResult::OK) return {};
    if (outcome.field_width < PRACTICE_MIN_WIDTH || outcome.field_width > PRACTICE_MAX_WIDTH ||
        outcome.field_height < PRACTICE_MIN_HEIGHT || outcome.field_height > PRACTICE_MAX_HEIGHT)
        return "a replay ran on a field the game cannot have";
    if (outcome.settled.size() != static_cast<std::size_t>(outcome.field_width * outcome.field_height))
        return "a replay left a field of another size than it names";
    return {};
}

// Compares every part of the ending that both modes must agree on, down to the settled cells.
bool same_ending(const PlaybackOutcome& a, const PlaybackOutcome& b) {
    return a.result == b.result && a.ended_by == b.ended_by && a.score == b.score &&
           a.lines_cleared == b.lines_cleared && a.level == b.level && a.field_width == b.field_width &&
           a.field_height == b.field_height && a.pieces == b.pieces && a.settled == b.settled;
}

// The replay of REPLAYED_FILE on the headless replay's clock (one wait as
// long as the clock goes), checked; the outcome is left in `outcome`.
std::string replay_and_check(ReplayMode mode, PlaybackOutcome& outcome) {
    headless::Script script;
    // The whole script is one WAIT of the largest 32-bit count, so the run can only end by the
    // replay returning or by that wait running out; false from run_until_script_ends means the
    // wait ran out first.
    script.commands.push_back({headless::CommandKind::WAIT, std::numeric_limits<std::uint32_t>::max(), {}, {}});
    if (!run_until_script_ends(script, [&] { outcome = replay_unattended(REPLAYED_FILE, mode); }))
        return "a replay outlasted the virtual clock";
    return check_outcome(outcome);
}

}  // namespace

std::string check_recording(std::span<const std::uint8_t> bytes) {
    // The archive stays from one input to the next: a replay only reads it.
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename() != ARCHIVE_NAME) std::filesystem::remove_all(entry.path());
    if (!std::filesystem::exists(ARCHIVE_NAME)) put_file(ARCHIVE_NAME, our_archive());
    put_file(REPLAYED_FILE, bytes);

    PlaybackOutcome drawn, verdict;
    // The drawn replay runs first; a problem in either mode returns before the two endings are
    // compared.
    if (std::string problem = replay_and_check(ReplayMode::FRAMES, drawn); !problem.empty()) return problem;
    if (std::string problem = replay_and_check(ReplayMode::VERDICT, verdict); !problem.empty()) return problem;
    if (!same_ending(drawn, verdict)) return "the verdict without pictures differs from the replay's frames";
    // After both replays, the recording must still hold exactly the bytes written to it.
    if (file_bytes(REPLAYED_FILE) != std::vector<std::uint8_t>(bytes.begin(), bytes.end()))
        return "a replay changed its recording";
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename() != REPLAYED_FILE && entry.path().filename() != ARCHIVE_NAME)
            return "a replay wrote " + entry.path().filename().string();
    return {};
}

// The verdict mode alone, without clearing the directory or putting the archive in place first.
std::string check_recording_reader(std::span<const std::uint8_t> bytes) {
    put_file(REPLAYED_FILE, bytes);
    PlaybackOutcome outcome;
    return replay_and_check(ReplayMode::VERDICT, outcome);
}

}  // namespace fuzzing
