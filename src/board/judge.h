// What counts on the board: what the game's own high-score table takes, a
// game played to its end (game over), not practice, not quit, not cut
// short, stalled or damaged, by rules the game's settings can make, with
// the pieces those rules deal. Its score, rows and level are the verdict's:
// no number of the poster's is read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "board/rules.h"
#include "replay/playback.h"

struct Judgement {
    bool counts = false;
    std::string reason;  // why it does not count, in words; empty when it does
    RuleSet rules;       // the board it goes on
    PlaybackOutcome outcome;
};

// The recording's bytes and their verdict (empty when the replay outlasted
// its clock), with the shapes the recording dealt.
[[nodiscard]] Judgement judge_recording(std::span<const std::uint8_t> recording,
                                        const std::optional<PlaybackOutcome>& verdict, std::uint32_t shapes_dealt);
