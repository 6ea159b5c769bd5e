/*
 * Converts browser key names and script key names into BIOS key codes, queues keys in a
 * fifteen-key type-ahead buffer that hands them out byte by byte, and maps counts of timer cycles
 * onto BIOS clock ticks and seconds of the day. Both name lookups must give the same key for the
 * same key on the keyboard, since recorded scripts and live browser input meet in the same game.
 * The buffer's only order rule is that an extended key comes out as two bytes, 0 first, then its
 * scan code.
 */
#include "platform/bios_keyboard.h"

#include <gtest/gtest.h>

#include "platform/bios_clock.h"

namespace {

using platform::BiosKey;

// One browser key name with the character byte and scan byte it must give; a key has a character
// or a scan code, never both here.
struct BrowserKeyCase {
    const char* key;
    std::uint8_t character, scan;
};

TEST(BiosKeyboard, BrowserKeysBecomeBiosCodes) {
    const BrowserKeyCase cases[] = {
        {"a", 'a', 0},          {"Q", 'Q', 0},         {"#", '#', 0},       {" ", ' ', 0},   {"~", '~', 0},
        {"Enter", 13, 0},       {"Escape", 27, 0},     {"Backspace", 8, 0}, {"Tab", 9, 0},   {"ArrowUp", 0, 0x48},
        {"ArrowLeft", 0, 0x4B}, {"PageDown", 0, 0x51}, {"Delete", 0, 0x53}, {"F1", 0, 0x3B}, {"F10", 0, 0x44},
    };
    // Printable keys keep their own character with scan 0; Enter, Escape, Backspace and Tab become
    // control characters; arrows, paging keys and F1 to F10 become character 0 plus a scan code.
    for (const BrowserKeyCase& c : cases) {
        const auto key = platform::bios_key_for_browser_key(c.key);
        ASSERT_TRUE(key) << c.key;
        EXPECT_EQ(key->character, c.character) << c.key;
        EXPECT_EQ(key->scan, c.scan) << c.key;
    }
    // Refused: modifiers, function keys past F10, a non-ASCII character, the empty name,
    // "Unidentified" and "enter", because browser names are matched with their exact case.
    for (const char* none : {"Shift", "F11", "F12", "F0", "Dead", "\xC3\xA9", "", "enter", "Unidentified"})
        EXPECT_FALSE(platform::bios_key_for_browser_key(none)) << none;
}

TEST(BiosKeyboard, ScriptNamesAndBrowserNamesMeetInOneTable) {
    const std::pair<const char*, const char*> same[] = {
        {"enter", "Enter"}, {"esc", "Escape"}, {"up", "ArrowUp"}, {"home", "Home"},
        {"ins", "Insert"},  {"f7", "F7"},      {"space", " "},    {"x", "x"},
    };
    // Script names are lower case and short ("esc", "ins", "space"), yet each must give the same
    // character and scan byte as its browser name.
    for (const auto& [script, browser] : same) {
        const auto a = platform::bios_key_for_script_name(script), b = platform::bios_key_for_browser_key(browser);
        ASSERT_TRUE(a && b) << script;
        EXPECT_EQ(a->character, b->character) << script;
        EXPECT_EQ(a->scan, b->scan) << script;
    }
}

TEST(BiosKeyboard, TypeAheadHoldsFifteenKeysAndGivesExtendedKeysInTwoBytes) {
    platform::TypeAhead buffer;
    EXPECT_FALSE(platform::type_ahead_holds_key(buffer));
    // An extended key fills one slot, though it is taken out as two bytes.
    EXPECT_TRUE(platform::type_ahead_push(buffer, BiosKey{0, platform::SCAN_UP}));
    for (int i = 1; i < 15; ++i) EXPECT_TRUE(platform::type_ahead_push(buffer, BiosKey{'a', 0}));
    // Fifteen keys fill the buffer, so the sixteenth push is refused.
    EXPECT_FALSE(platform::type_ahead_push(buffer, BiosKey{'z', 0}));
    EXPECT_EQ(platform::type_ahead_take_byte(buffer), 0);
    EXPECT_TRUE(platform::type_ahead_push(buffer, BiosKey{'b', 0}));  // the slot is free again
    EXPECT_EQ(platform::type_ahead_take_byte(buffer), platform::SCAN_UP);
    int letters = 0;
    while (platform::type_ahead_holds_key(buffer)) letters += platform::type_ahead_take_byte(buffer) == 'a';
    EXPECT_EQ(letters, 14);
    // An empty buffer gives 0.
    EXPECT_EQ(platform::type_ahead_take_byte(buffer), 0);
}

TEST(BiosClock, TicksAndSecondsOfTheDay) {
    using platform::PIT_HZ;
    // A tick is 65536 timer cycles, so cycles 0 to 65535 all fall in tick 0.
    EXPECT_EQ(platform::bios_time_at(0).tick, 0u);
    EXPECT_EQ(platform::bios_time_at(65535).tick, 0u);
    EXPECT_EQ(platform::bios_time_at(65536).tick, 1u);
    // One hour at 18.2065 ticks a second is 65543.4 ticks, rounded down to 65543.
    EXPECT_EQ(platform::bios_time_at(3600 * PIT_HZ).tick, 65543u);  // 18.2065 ticks a second
    EXPECT_EQ(platform::bios_time_at(3600 * PIT_HZ).second, 3600u);
    // The last cycle of a day lands in its last tick and last second, so no count wraps back to 0
    // inside a day.
    EXPECT_EQ(platform::bios_time_at(platform::CYCLES_PER_REAL_DAY - 1).tick, platform::TICKS_PER_DAY - 1);
    EXPECT_EQ(platform::bios_time_at(platform::CYCLES_PER_REAL_DAY - 1).second, 86399u);
    // Even from the exact start of a tick, the next tick's start is asked for: 65536 gives 131072,
    // not 65536.
    EXPECT_EQ(platform::start_of_next_tick(65535), 65536u);
    EXPECT_EQ(platform::start_of_next_tick(65536), 131072u);
}

}  // namespace
