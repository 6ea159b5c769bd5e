// A board per rule set: the settings that change the game a recording holds
// (field size, start level, starting rows, the extra shapes, bombs,
// bouncing pieces, the preview), not its colours or keys. Each rule set has
// a key, which names its board in addresses, and a title in words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "replay/recording_format.h"

struct RuleSet {
    std::int16_t field_width = 0;
    std::int16_t field_height = 0;
    std::int16_t start_level = 0;  // 0..9, shown as 1..10
    std::int16_t starting_rows = 0;
    std::uint32_t extra_shapes = 0;  // bit k: extra shape 7 + k takes part
    bool bombs = false;
    bool bouncing = false;
    bool preview = false;
    bool operator==(const RuleSet&) const = default;
};

// The rules a recording was played by: the field and level of its header,
// the rest from the settings it copies (a switch is on only when it is 1,
// as in the game).
[[nodiscard]] RuleSet rule_set_of(const PlaybackHeader& header);

// The rules of the game's default settings: the default board.
[[nodiscard]] RuleSet default_rule_set();

// "10x20-l1-r0-s00ff6fff-b1-u0-p1": size, start level as the game shows
// it, starting rows, the extra shapes as eight hex digits, bombs, bouncing
// (up), preview. Only characters an address may carry.
[[nodiscard]] std::string rule_set_key(const RuleSet& rules);
// The rule set a key names; nothing for anything else.
[[nodiscard]] std::optional<RuleSet> rule_set_of_key(std::string_view key);

// "10 × 20, from level 1, no starting rows, 22 of the 24 extra shapes,
// bombs, no bouncing, with the preview".
[[nodiscard]] std::string rule_set_title(const RuleSet& rules);
