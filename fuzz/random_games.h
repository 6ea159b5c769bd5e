// Games of random keys on random settings, the same for a seed, as key
// scripts of the headless machine: the record and replay property test plays
// them and replays their recordings, and the benchmarks replay theirs.
#pragma once

#include <cstdint>
#include <string>

#include "engine/settings.h"

namespace fuzzing {

struct RandomGame {
    Settings settings;  // for "options.cfg" (recording is on)
    bool practice = false;
    // From the main menu, at a random time of day: Play or Practice, 5 to 600
    // keys at random moments (movement keys most often, pauses, the view, the
    // practice resizes, and the redefined keys on a quarter of the games),
    // then 'q', 'Q' or Esc.
    std::string script;
    std::string description;  // seed and settings, for a report
};

RandomGame random_game(std::uint32_t seed);

}  // namespace fuzzing
