/*
 * Checks the headless machine that runs the game from a script instead of a player. parse turns a
 * script's text into commands; start runs the machine on them and sets a break handler that throws
 * ScriptEnded, so running past the script's end reaches the test as an exception. The machine
 * tests then drive the virtual clock only through platform calls such as tick_count, read_key,
 * key_waiting and delay_ms. Every machine test calls start first, which gives it a fresh machine
 * and handler.
 */
#include "platform/headless/headless.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/idle_watch.h"
#include "platform/machine.h"
#include "platform/platform.h"

namespace {

// The break handler is [[noreturn]], so it ends by throwing; EXPECT_THROW then catches this type
// where a script runs out.
struct ScriptEnded {};
[[noreturn]] void throw_script_ended() { throw ScriptEnded{}; }

// A refused script is recorded as a test failure with the parser's error, but the script is still
// returned.
headless::Script parse(std::string_view text) {
    headless::Script script;
    std::string error;
    EXPECT_TRUE(headless::parse_script(text, script, error)) << error;
    return script;
}

void start(std::string_view text) {
    headless::start_machine(parse(text));
    platform::set_break_handler(throw_script_ended);
}

TEST(HeadlessScript, ReadsEveryCommand) {
    // Comments and the time line make no command, while "key #" and "type a#b " keep their '#'.
    // Counted: wait 1, five keys, four typed characters, shot, break, two fails, kill and shot
    // make 16.
    const headless::Script s = parse(
        "time 12:34:56\n"
        "# a comment\n"
        "wait 18   # a second\n"
        "key Q\nkey enter\nkey f10\nkey #\nkey space\n"
        "type a#b \n"
        "shot menu.png\nbreak\nfail alloc\nfail write 100\nkill\nshot 4:3 big.png\n");
    // 12:34:56 is 12 × 3600 + 34 × 60 + 56 = 45296 seconds.
    EXPECT_EQ(s.start_seconds, 12u * 3600 + 34 * 60 + 56);
    ASSERT_EQ(s.commands.size(), 16u);
    EXPECT_EQ(s.commands[0].count, 18u);
    EXPECT_EQ(s.commands[1].key.character, 'Q');
    EXPECT_EQ(s.commands[2].key.character, 13);
    EXPECT_EQ(s.commands[3].key.scan, 0x44);
    EXPECT_EQ(s.commands[4].key.character, '#');
    EXPECT_EQ(s.commands[5].key.character, ' ');
    EXPECT_EQ(s.commands[7].key.character, '#');
    EXPECT_EQ(s.commands[9].key.character, ' ');  // "type" keeps trailing blanks
    EXPECT_EQ(s.commands[10].file, "menu.png");
    EXPECT_FALSE(s.commands[10].four_by_three);
    EXPECT_EQ(s.commands[11].kind, headless::CommandKind::BREAK);
    EXPECT_EQ(s.commands[13].count, 100u);
    EXPECT_EQ(s.commands[14].kind, headless::CommandKind::KILL);
    EXPECT_EQ(s.commands[15].kind, headless::CommandKind::SHOT);
    EXPECT_EQ(s.commands[15].file, "big.png");
    EXPECT_TRUE(s.commands[15].four_by_three);
}

TEST(HeadlessScript, BadLinesAreNamed) {
    // Each is refused for one fault, among them an hour of 25, a time after a wait, a shot with no
    // file and kill with an argument.
    for (const char* text : {"wait x", "key nothing", "key f11", "jump 3", "time 25:00:00", "wait 1\ntime 01:00:00",
                             "fail disk", "shot", "shot 4:3", "kill 9"}) {
        headless::Script s;
        std::string error;
        EXPECT_FALSE(headless::parse_script(text, s, error)) << text;
        EXPECT_TRUE(error.starts_with("line ")) << error;
    }
}

TEST(HeadlessMachine, KeysArriveWhenTheClockReachesThemAndExtendedKeysComeInTwo) {
    // Reading a key before the wait is over lets the clock run to tick 10. The left arrow comes as
    // 0 and then its scan code, and the trailing wait 5 is where the script runs out.
    start("wait 10\nkey left\nkey a\nwait 5\n");
    EXPECT_EQ(platform::tick_count(), 0u);
    EXPECT_EQ(platform::read_key(), 0);  // waits for the key: the clock runs on
    EXPECT_EQ(platform::tick_count(), 10u);
    EXPECT_EQ(platform::read_key(), platform::SCAN_LEFT);
    EXPECT_TRUE(platform::key_waiting());
    EXPECT_EQ(platform::read_key(), 'a');
    EXPECT_THROW(platform::read_key(), ScriptEnded);
}

TEST(HeadlessMachine, PollingWithNothingNewLetsTheClockRun) {
    start("wait 100\n");
    std::uint32_t last = platform::tick_count();
    int polls = 0;
    while (platform::tick_count() < 20) ++polls;
    // Polling alone must advance the clock, or this loop would never end.
    EXPECT_LT(polls, 100);  // a tick passes every few polls, not every million
    EXPECT_GE(platform::tick_count(), last + 20);
}

// The clock stands while each poll sees a new picture, drawn or described
// (a run that leaves its pictures undrawn), and runs once the picture stays.
TEST(HeadlessMachine, ADescribedPictureCountsAsTheDisplay) {
    struct Case {
        const char* what;
        void (*before_each_poll)(std::uint8_t n);
        bool clock_runs;
    };
    const Case cases[] = {
        {"nothing shown", [](std::uint8_t) {}, true},
        {"a new picture drawn", [](std::uint8_t n) { platform::video_memory()[100] = n; }, false},
        {"a new description",
         [](std::uint8_t n) {
             platform::show_undrawn_picture(std::array{n, n});
         },
         false},
        {"the same description", [](std::uint8_t) { platform::show_undrawn_picture(std::array<std::uint8_t, 1>{7}); },
         true},
        {"video drawn while a description is shown",
         [](std::uint8_t n) {
             platform::show_undrawn_picture(std::array<std::uint8_t, 1>{7});
             platform::video_memory()[100] = n;
         },
         true},
    };
    // Each case polls 30 times, and the clock counts as running when it has passed tick 5. While a
    // description is shown, drawn video no longer counts as a new picture.
    for (const Case& c : cases) {
        start("wait 1000\n");
        platform::set_video_mode(platform::MODE_GRAPHICS);
        for (int i = 0; i < 30; ++i) {
            c.before_each_poll(static_cast<std::uint8_t>(i + 1));
            platform::tick_count();
        }
        EXPECT_EQ(platform::tick_count() > 5, c.clock_runs) << c.what;
    }
}

TEST(HeadlessMachine, DelaysAndTheEndOfTheScript) {
    start("wait 4\n");
    // A tick is 65536 / 1193182 s, about 54.9 ms, so 110 ms is two ticks. 1000 ms would need about
    // 18, but only 2 of the wait's 4 remain.
    platform::delay_ms(110);  // two ticks
    EXPECT_EQ(platform::tick_count(), 2u);
    EXPECT_THROW(platform::delay_ms(1000), ScriptEnded);
}

// The type-ahead holds fifteen keys; the script's further keys wait for
// room instead of being lost.
TEST(HeadlessMachine, KeysGivenAtOnceAreAllReadInOrder) {
    const std::string typed = "abcdefghijklmnopqrstuvwxyz";
    // 26 letters and Enter, more than the fifteen the type-ahead holds, so the script's keys must
    // wait for room.
    start("type " + typed + "\nkey enter\nwait 1\n");
    std::string read;
    while (platform::key_waiting()) read += static_cast<char>(platform::read_key());
    EXPECT_EQ(read, typed + "\r");
}

TEST(HeadlessMachine, TheClockStartsAtTheScriptTimeAndWrapsAtMidnight) {
    start("time 23:59:59\nwait 40\n");
    const std::uint32_t start_tick = platform::tick_count();
    // 86399 × 1193182 / 65536 rounds down to tick 1573024. The loop below spins until the count
    // wraps below it.
    EXPECT_EQ(start_tick, 86399ull * 1193182 / 65536);
    EXPECT_EQ(platform::seconds_of_day(), 86399u);
    while (platform::tick_count() >= start_tick) {}
    EXPECT_LT(platform::tick_count(), 20u);
    EXPECT_EQ(platform::seconds_of_day(), 0u);
}

// A promise (nothing_due_before) is the program's word, not the clock's: the
// headless clock runs tick by tick through it, as without one.
TEST(HeadlessMachine, APromiseLeavesTheClockRunningTickByTick) {
    for (const bool promised : {false, true}) {
        start("wait 100\n");
        std::uint32_t seen = platform::tick_count(), steps = 0;
        while (seen < 30) {
            if (promised) platform::nothing_due_before(30);
            const std::uint32_t now = platform::tick_count();
            steps += now != seen;
            EXPECT_LE(now, seen + 1) << (promised ? "promised" : "not promised");
            seen = now;
        }
        EXPECT_EQ(steps, 30u);
        // With or without the promise, 30 ticks are 30 × 65536 of the virtual time's units, one
        // tick at a time.
        EXPECT_EQ(headless::virtual_time(), 30u * 65536);
    }
}

TEST(HeadlessMachine, APromiseEndsWithAKeyItsTickOrMidnight) {
    struct Case {
        const char* script;
        std::uint32_t promised;   // ticks after the start
        std::uint32_t polled_to;  // ticks after the start
        bool in_force;
    };
    // A promise of 10 still holds at tick 9 and ends at tick 10, a key at tick 5 ends it early,
    // and a promise reaching past midnight ends at the wrap.
    const Case cases[] = {
        {"wait 20\n", 10, 9, true},
        {"wait 20\n", 10, 10, false},
        {"wait 5\nkey a\nwait 20\n", 10, 6, false},
        {"time 23:59:59\nwait 40\n", 30, 25, false},  // midnight comes first
    };
    for (const Case& c : cases) {
        start(c.script);
        const std::uint32_t start_tick = platform::tick_count();
        platform::nothing_due_before(start_tick + c.promised);
        // The modulo makes the last case's target a tick just after midnight, since start_tick +
        // 25 passes the day's end.
        const std::uint32_t end = (start_tick + c.polled_to) % platform::TICKS_PER_DAY;
        while (platform::tick_count() != end) {}
        // The machine must see the final tick before promised_tick is asked.
        platform::key_waiting();  // a poll that sees that tick
        EXPECT_EQ(platform::promised_tick().has_value(), c.in_force) << c.script << " to " << c.polled_to;
    }
}

// A picture that changes before the promised tick would be shown late by a
// machine that slept on the promise: the headless run ends on it.
TEST(HeadlessMachineDeathTest, APictureChangedBeforeThePromisedTickEndsTheRun) {
    // The picture changes at tick 3 under a promise that lasts to tick 10, so the run dies with
    // the message naming both ticks.
    EXPECT_DEATH(
        {
            start("wait 50\n");
            platform::set_video_mode(platform::MODE_GRAPHICS);
            platform::nothing_due_before(10);
            while (platform::tick_count() < 3) platform::key_waiting();
            platform::video_memory()[0] = 5;
            platform::key_waiting();
        },
        "promised no change before tick 10, and its picture changed at tick 3");
}

}  // namespace
