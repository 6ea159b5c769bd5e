#include "platform/headless/verdict.h"

#include <limits>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

// The virtual clock ran out: the replay is abandoned where it stands, its
// game and pictures given back as the stack unwinds.
struct OutOfTime {};
[[noreturn]] void out_of_time() { throw OutOfTime{}; }

// Time never runs out before this: every wait takes only the time to
// compute it.
headless::Script waiting_for_ever() {
    headless::ScriptCommand forever;
    forever.kind = headless::CommandKind::WAIT;
    forever.count = std::numeric_limits<std::uint32_t>::max();
    headless::Script script;
    script.commands.push_back(forever);
    return script;
}

}  // namespace

std::optional<PlaybackOutcome> recording_verdict(std::span<const std::uint8_t> recording, ReplayMode mode,
                                                 std::uint32_t* shapes_dealt) {
    headless::start_machine(waiting_for_ever());
    platform::set_break_handler(out_of_time);
    std::optional<PlaybackOutcome> outcome;
    try {
        outcome = replay_bytes(recording, mode, shapes_dealt);
    } catch (const OutOfTime&) {
        outcome.reset();
    }
    platform::set_break_handler(nullptr);
    return outcome;
}
