/*
 * Converts between a recording's settings, a RuleSet, its key and its title. rule_set_of and
 * default_rule_set both build through rule_set_of_settings. rule_set_of_key accepts a key only
 * when the rule set passes is_possible and writing it back gives exactly the same text.
 */
#include "board/rules.h"

#include <bit>
#include <cstdio>

#include "engine/levels.h"
#include "engine/settings.h"

namespace {

constexpr int FIRST_EXTRA_SHAPE = 7;
// Bit k of extra_shapes stands for shape FIRST_EXTRA_SHAPE + k, so is_possible refuses any bit at
// EXTRA_SHAPES or above.
constexpr int EXTRA_SHAPES = SHAPE_COUNT - FIRST_EXTRA_SHAPE;

RuleSet rule_set_of_settings(const Settings& settings, std::int16_t width, std::int16_t height, std::int16_t level) {
    RuleSet rules;
    rules.field_width = width;
    rules.field_height = height;
    rules.start_level = level;
    rules.starting_rows = settings.starting_rows;
    for (int k = 0; k < EXTRA_SHAPES; ++k)
        if (shape_takes_part(settings, FIRST_EXTRA_SHAPE + k)) rules.extra_shapes |= 1u << k;
    rules.bombs = switched_on(settings.bombs);
    rules.bouncing = switched_on(settings.bouncing);
    rules.preview = switched_on(settings.show_preview);
    return rules;
}

// A rule set the game's own screens can make: the key names nothing else.
bool is_possible(const RuleSet& rules) {
    return rules.field_width >= PRACTICE_MIN_WIDTH && rules.field_width <= PRACTICE_MAX_WIDTH &&
           rules.field_height >= PRACTICE_MIN_HEIGHT && rules.field_height <= PRACTICE_MAX_HEIGHT &&
           rules.start_level >= 0 && rules.start_level <= MAX_LEVEL && rules.starting_rows >= 0 &&
           rules.starting_rows <= MAX_STARTING_ROWS && rules.extra_shapes < (1u << EXTRA_SHAPES);
}

// For example, on_or_off(false, "bombs") gives "no bombs".
std::string on_or_off(bool on, const char* what) { return on ? what : std::string("no ") + what; }

}  // namespace

// The field size and level come from the header, and those inside the encoded settings are not
// used.
RuleSet rule_set_of(const PlaybackHeader& header) {
    return rule_set_of_settings(decode_settings(header.settings), header.field_width, header.field_height,
                                static_cast<std::int8_t>(header.start_level));
}

RuleSet default_rule_set() {
    Settings settings;
    set_default_settings(settings);
    return rule_set_of_settings(settings, settings.field_width, settings.field_height, settings.start_level);
}

std::string rule_set_key(const RuleSet& rules) {
    // Each field is an int16_t or eight hex digits, which with the fixed text stays under 64
    // characters.
    char key[64];
    std::snprintf(key, sizeof key, "%dx%d-l%d-r%d-s%08x-b%d-u%d-p%d", rules.field_width, rules.field_height,
                  rules.start_level + 1, rules.starting_rows, rules.extra_shapes, rules.bombs ? 1 : 0,
                  rules.bouncing ? 1 : 0, rules.preview ? 1 : 0);
    return key;
}

std::optional<RuleSet> rule_set_of_key(std::string_view key) {
    // A key whose numbers fit the widths below is at most 36 characters, so longer text is turned
    // away before it is copied.
    if (key.size() > 40) return std::nullopt;
    const std::string text(key);
    int width = 0, height = 0, level = 0, rows = 0, bombs = 0, bouncing = 0, preview = 0;
    unsigned shapes = 0;
    // The widths cap each number, and the round trip below does the rest: "010x20-..." parses as
    // width 10, but it is written back as "10x20", so the texts differ and the key is refused;
    // trailing text is refused the same way.
    if (std::sscanf(text.c_str(), "%3dx%3d-l%3d-r%3d-s%8x-b%1d-u%1d-p%1d", &width, &height, &level, &rows, &shapes,
                    &bombs, &bouncing, &preview) != 8)
        return std::nullopt;
    if (bombs > 1 || bouncing > 1 || preview > 1 || bombs < 0 || bouncing < 0 || preview < 0) return std::nullopt;
    RuleSet rules;
    rules.field_width = static_cast<std::int16_t>(width);
    rules.field_height = static_cast<std::int16_t>(height);
    // Keys count the level from 1: "l1" is start_level 0.
    rules.start_level = static_cast<std::int16_t>(level - 1);
    rules.starting_rows = static_cast<std::int16_t>(rows);
    rules.extra_shapes = shapes;
    rules.bombs = bombs == 1;
    rules.bouncing = bouncing == 1;
    rules.preview = preview == 1;
    // One key for one rule set: the written form, and nothing around it.
    if (!is_possible(rules) || rule_set_key(rules) != key) return std::nullopt;
    return rules;
}

std::string rule_set_title(const RuleSet& rules) {
    std::string title = std::to_string(rules.field_width) + " \u00d7 " + std::to_string(rules.field_height) +
                        ", from level " + std::to_string(rules.start_level + 1) + ", ";
    if (rules.starting_rows == 0)
        title += "no starting rows";
    else
        title += std::to_string(rules.starting_rows) + (rules.starting_rows == 1 ? " starting row" : " starting rows");
    const int extras = std::popcount(rules.extra_shapes);
    if (extras == 0)
        title += ", the 7 basic shapes only";
    else if (extras == EXTRA_SHAPES)
        title += ", all 24 extra shapes";
    else
        title += ", " + std::to_string(extras) + " of the 24 extra shapes";
    title += ", " + on_or_off(rules.bombs, "bombs") + ", " + on_or_off(rules.bouncing, "bouncing") + ", " +
             (rules.preview ? "with the preview" : "no preview");
    return title;
}
