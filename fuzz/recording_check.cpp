// Recordings replayed with nobody watching, as the headless replay does.
#include <filesystem>
#include <limits>

#include "fuzz/harness.h"
#include "fuzz/in_process.h"
#include "replay/headless_replay.h"
#include "replay/recording_format.h"
#include "screen/archive.h"
#include "replay/playback.h"
#include "shell/program.h"

namespace fuzzing {
namespace {

constexpr const char* REPLAYED_FILE = "fuzzed.qfr";

bool is_playback_result(std::uint8_t result) {
    return result == PLAYBACK_OK || result == PLAYBACK_CANNOT_OPEN || result == PLAYBACK_BAD_MAGIC ||
           result == PLAYBACK_NO_FIRST_SPAWN;
}

std::string check_outcome(const PlaybackOutcome& outcome) {
    if (!is_playback_result(outcome.result)) return "a replay gave a result the playback does not have";
    if (outcome.result != PLAYBACK_OK) return {};
    if (outcome.field_width < PRACTICE_MIN_WIDTH || outcome.field_width > PRACTICE_MAX_WIDTH ||
        outcome.field_height < PRACTICE_MIN_HEIGHT || outcome.field_height > PRACTICE_MAX_HEIGHT)
        return "a replay ran on a field the game cannot have";
    if (outcome.settled.size() != static_cast<std::size_t>(outcome.field_width * outcome.field_height))
        return "a replay left a field of another size than it names";
    return {};
}

}  // namespace

std::string check_recording(std::span<const std::uint8_t> bytes) {
    for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(entry.path());
    put_file(ARCHIVE_NAME, our_archive());
    put_file(REPLAYED_FILE, bytes);

    // The headless replay's clock: one wait as long as the clock goes.
    headless::Script script;
    script.commands.push_back({headless::CommandKind::WAIT, std::numeric_limits<std::uint32_t>::max(), {}, {}});
    PlaybackOutcome outcome;
    if (!run_until_script_ends(script, [&] { outcome = replay_unattended(REPLAYED_FILE, ReplayMode::FRAMES); }))
        return "a replay outlasted the virtual clock";
    if (std::string problem = check_outcome(outcome); !problem.empty()) return problem;
    if (file_bytes(REPLAYED_FILE) != std::vector<std::uint8_t>(bytes.begin(), bytes.end()))
        return "a replay changed its recording";
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename() != REPLAYED_FILE && entry.path().filename() != ARCHIVE_NAME)
            return "a replay wrote " + entry.path().filename().string();
    return {};
}

}  // namespace fuzzing
