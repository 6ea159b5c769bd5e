/*
 * Builds a game from a seed: one mt19937 seeded with it drives every pick, so the settings, the
 * script text and the description all come out the same for the same seed. The order of the pick
 * calls is part of that sequence, so moving, adding or removing one changes every later choice for
 * every seed.
 */
#include "fuzz/random_games.h"

#include <cstdio>
#include <random>
#include <sstream>
#include <vector>

#include "engine/keys.h"

namespace fuzzing {

RandomGame random_game(std::uint32_t seed) {
    std::mt19937 random(seed);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    RandomGame game;
    Settings& s = game.settings;
    set_default_settings(s);
    // The last entry is itself random and is drawn even when it is not chosen: index 6 gives any
    // width from 5 to 20, and index 4 below gives any height from 5 to 25.
    const int widths[] = {5, 6, 7, 10, 13, 20, pick(5, 20)};
    const int heights[] = {5, 8, 20, 25, pick(5, 25)};
    s.field_width = static_cast<std::int16_t>(widths[pick(0, 6)]);
    s.field_height = static_cast<std::int16_t>(heights[pick(0, 4)]);
    s.starting_rows = static_cast<std::int16_t>(pick(0, 4));
    s.bouncing = static_cast<std::uint16_t>(pick(0, 1));
    s.bombs = static_cast<std::uint16_t>(pick(0, 1));
    s.start_level = static_cast<std::int16_t>(pick(0, 9));
    s.colour_mode = static_cast<std::uint16_t>(pick(0, 1));
    std::vector<std::string> keys = {"left", "right", "down", "up", "space", "r", "p", "z", "a", "d", "w", "x"};
    // Three more copies of each movement key make the list 27 entries, 20 of them movement keys,
    // so each of those five is four times as likely as any other key.
    for (int i = 0; i < 3; ++i)
        for (const char* move : {"left", "right", "down", "up", "space"}) keys.push_back(move);
    if (pick(0, 3) == 0) {
        // Redefined keys: One Down on 's', Rotate on 'k'.
        s.keys[ACTION_ONE_DOWN] = 's';
        s.keys[ACTION_ROTATE] = 'k';
        // Two copies each of 's' and 'k' make the list 31 entries long, and the index below is
        // drawn over its current size.
        keys.insert(keys.end(), {"s", "s", "k", "k"});
    }
    game.practice = pick(0, 1) == 1;

    char start[32];
    std::snprintf(start, sizeof start, "time %02d:%02d:%02d\n", pick(0, 23), pick(0, 59), pick(0, 59));
    std::ostringstream script;
    script << start;
    if (game.practice) script << "key r\n";
    script << "key enter\n";
    const int waits[] = {0, 0, 1, 1, 2, 3, 5, 8, 15, 30};
    // Each press follows a wait drawn from waits, where 0 and 1 are twice as likely as each longer
    // wait.
    const int presses = pick(5, 600);
    for (int i = 0; i < presses; ++i) {
        script << "wait " << waits[pick(0, 9)] << "\n";
        const std::string& key = keys[static_cast<std::size_t>(pick(0, static_cast<int>(keys.size()) - 1))];
        if (key == "p")
            script << "key p\nwait 2\nkey z\n";  // the key that ends a pause is not recorded
        else
            script << "key " << key << "\n";
    }
    const char* quits[] = {"q", "Q", "esc"};
    // Every script ends with one of the three quit keys after a wait of 3, then a wait of 5.
    script << "wait 3\nkey " << quits[pick(0, 2)] << "\nwait 5\n";
    game.script = script.str();

    std::ostringstream what;
    what << "seed " << seed << ": " << s.field_width << "x" << s.field_height << " rows " << s.starting_rows
         << " bouncing " << s.bouncing << " bombs " << s.bombs << " level " << s.start_level
         << (game.practice ? " practice" : " play") << ", " << presses << " keys";
    game.description = what.str();
    return game;
}

}  // namespace fuzzing
