/*
 * Checks three parts of the options menu. key_name gives the label shown for a KeyCode.
 * key_assignable decides whether a code may become an action key, given the current settings.
 * run_options_menu, driven by queued keys, must change default settings in exactly the way each
 * case's lambda applies to a copy. An extended key with scan code s is held as 0x100 + s, as
 * ext(0x3B) being stored as 0x13B shows.
 */
#include "shell/options_menu.h"

#include <gtest/gtest.h>

#include <functional>

#include "shell/screen_driver.h"
#include "shell/screens.h"

namespace {

TEST(KeyName, NamesTheArrowsSpaceAndEnterAndShowsOtherCharacters) {
    const std::pair<KeyCode, const char*> cases[] = {
        {0x14B, "L. Arrow"}, {0x14D, "R. Arrow"}, {0x148, "Up Arrow"}, {0x150, "Down Arrow"},
        {0x20, "SpaceBar"},  {0x0D, "Enter"},     {0x0A, "Enter"},     {'z', "z"},
        {'5', "5"},          {0x13B, ""},         {0x153, ""},         {0x247, ""},
    };
    // Extended codes other than the four arrows get an empty name.
    for (const auto& [code, name] : cases) EXPECT_EQ(key_name(code), name) << std::hex << code;
}

TEST(KeyAssignable, RefusesReservedTakenAndUnrecordableCodes) {
    Settings s{};
    set_default_settings(s);
    // The defaults already hold the arrows and space as action keys, so those codes count as
    // taken.
    const std::pair<KeyCode, bool> cases[] = {
        {'q', false},   {'p', false},   {0x1B, false},   // the game's own keys
        {0x14B, false}, {0x150, false}, {0x20, false},   // already an action's
        {0x80, false},  {0xE9, false},  {0x190, false},  // no room in a recording's seven bits
        {0x100, false}, {0, false},                      // no key press gives these
        {'a', true},    {'Q', true},    {0x0D, true},   {0x13B, true}, {0x17F, true},
    };
    for (const auto& [code, assignable] : cases) EXPECT_EQ(key_assignable(code, s), assignable) << std::hex << code;
}

struct MenuCase {
    const char* name;
    std::vector<Key> keys;  // ending with the way out
    // Applies the one change the keys should make to a copy of the defaults. An empty lambda means
    // nothing may change.
    std::function<void(Settings&)> change;
};

TEST(OptionsMenu, KeysChangeTheSettingsInPlace) {
    const Key B = ch('b'), R = ch('r');
    // Hotkeys search from the bar's line: after q moves the bar, r reaches the redefine line
    // rather than recording, and repeated b or r cycle through the lines starting with that
    // letter. The level picker stores one less than the level, so level 10 stores 9 and the wrap
    // to 1 stores 0.
    const std::vector<MenuCase> cases = {
        {"leave at once", {ESC}, [](Settings&) {}},
        {"q and enter leave", {ch('q'), ENTER}, [](Settings&) {}},
        {"bar wraps up to the last line", {UP, ENTER}, [](Settings&) {}},
        {"preview", {ch('p'), ENTER, ESC}, [](Settings& s) { s.show_preview = 0; }},
        {"mode, uppercase hotkey", {ch('M'), ENTER, ESC}, [](Settings& s) { s.colour_mode = 0; }},
        {"mode by arrows", {DOWN, DOWN, ENTER, ESC}, [](Settings& s) { s.colour_mode = 0; }},
        {"toggle twice", {ch('m'), ENTER, ENTER, ESC}, [](Settings&) {}},
        {"b to bouncing", {B, ENTER, ESC}, [](Settings& s) { s.bouncing = 1; }},
        {"b b to bombs", {B, B, ENTER, ESC}, [](Settings& s) { s.bombs = 0; }},
        {"b b b to bouncing", {B, B, B, ENTER, ESC}, [](Settings& s) { s.bouncing = 1; }},
        {"b from below to bombs", {ch('q'), B, ENTER, ESC}, [](Settings& s) { s.bombs = 0; }},
        {"r to recording", {R, ENTER, ESC}, [](Settings& s) { s.recording = 0; }},
        {"r r r to recording", {R, R, R, ENTER, ESC}, [](Settings& s) { s.recording = 0; }},
        {"r from quit to redefine",
         {ch('q'), R, ENTER, ENTER, ch('k'), ESC, ESC},
         [](Settings& s) { s.keys[0] = 'k'; }},
        {"bar wraps down to the first line",
         {UP, UP, UP, DOWN, DOWN, DOWN, ENTER, DOWN, ENTER, ESC},
         [](Settings& s) { s.start_level = 2; }},
        {"level picker esc", {ch('s'), ENTER, DOWN, DOWN, ESC, ESC}, [](Settings&) {}},
        {"level 10 stores 9", {ENTER, UP, UP, ENTER, ESC}, [](Settings& s) { s.start_level = 9; }},
        {"level wraps past 10 to 1",
         {ENTER, UP, UP, DOWN, ch('x'), ch(10), ESC},
         [](Settings& s) { s.start_level = 0; }},
        {"rows wrap up to 4", {ch('n'), ENTER, UP, ENTER, ESC}, [](Settings& s) { s.starting_rows = 4; }},
        {"rows wrap down to 0", {ch('n'), ENTER, DOWN, DOWN, DOWN, DOWN, DOWN, ENTER, ESC}, [](Settings&) {}},
        {"key box rows wrap",
         {R, R, ENTER, UP, ENTER, ch('w'), DOWN, DOWN, ENTER, ch('e'), ESC, ESC},
         [](Settings& s) {
             // Keys from the key box go to the slot of the bar's row, and rows wrap: up from row 0
             // fills slot 4, then two downs from there reach slot 1.
             s.keys[4] = 'w';
             s.keys[1] = 'e';
         }},
        {"key box takes enter and other extended keys",
         {R, R, ENTER, ENTER, ENTER, DOWN, ENTER, ext(0x3B), ESC, ESC},
         [](Settings& s) {
             // Enter pressed inside the key box is taken as a key, and ext(0x3B) is stored as
             // 0x13B.
             s.keys[0] = 0x0D;
             s.keys[1] = 0x13B;
         }},
        {"refused keys pass in silence",
         {R, R, ENTER, ENTER, ch('q'), ch('p'), ESC, LEFT, UP, SPACE, ch('Q'), ch('P'), ch('A'), ESC, ESC},
         [](Settings& s) { s.keys[0] = 'a'; }},
        {"codes a recording cannot hold",
         {R, R, ENTER, ENTER, {0x80, 0}, {0xE9, 0}, ext(0x85), ch('z'), ESC, ESC},
         [](Settings& s) { s.keys[0] = 'z'; }},
    };
    const ScreenBuffer background{};
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        start_with_keys(c.keys);
        Settings settings = default_settings();
        Settings expected = settings;
        c.change(expected);
        // A menu that never returned would run out of queued keys and throw ScriptEnded.
        EXPECT_NO_THROW(run_options_menu(background, settings)) << "the menu did not leave";
        EXPECT_EQ(settings, expected);
    }
}

}  // namespace
