// The verdict of a recording: what its bytes replay to with nobody
// watching, on a fresh headless machine of the calling thread. It reads no
// file, changes no directory, never ends the process and leaves nothing
// behind for the next verdict; verdicts on several threads run at once,
// each on its thread's machine.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "replay/playback.h"

// The outcome, the same with frames drawn (ReplayMode::FRAMES) as for the
// verdict alone. Empty when the replay outlasted the virtual clock, which
// runs for some seven years of ticks. The shapes the recording dealt go to
// `shapes_dealt` when it is given (PlaybackOptions::shapes_dealt).
[[nodiscard]] std::optional<PlaybackOutcome> recording_verdict(std::span<const std::uint8_t> recording,
                                                               ReplayMode mode = ReplayMode::VERDICT,
                                                               std::uint32_t* shapes_dealt = nullptr);
