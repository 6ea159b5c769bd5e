// The headless machine: a virtual clock that moves only while the program
// waits, keys and shots from the script, and no window.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/bios_clock.h"
#include "platform/headless/headless.h"
#include "platform/idle_watch.h"
#include "platform/machine.h"
#include "platform/png_writer.h"

namespace headless {
namespace {

using platform::CYCLES_PER_TICK;
using platform::PIT_HZ;

struct TimedCommand {
    std::uint64_t at;  // virtual time the command takes effect
    ScriptCommand command;
};

struct Machine {
    std::uint64_t now = 0;  // PIT cycles since midnight of the first day
    std::deque<TimedCommand> pending;
    std::uint64_t script_end = 0;
    platform::TypeAhead type_ahead;
    // Keys the script has typed while the type-ahead was full.
    std::deque<ScriptKey> typed_ahead;
    std::uint64_t polls_at_this_time = 0;
    std::optional<platform::ActionKeys> action_keys;  // no pad types them
    platform::Activity activity = platform::Activity::MENUS;
    std::vector<bool> text_entry_notes;
    int game_overs_recorded = 0;
    std::vector<std::string> high_score_names;
};

// A program that polls without end while changing what it shows would keep
// the clock standing; after this many polls time moves on regardless, so a
// run always reaches the end of its script.
constexpr std::uint64_t POLLS_BEFORE_TIME_MOVES = 1'000'000;

// One a thread, as the display is: each thread's runs have their own clock.
Machine& the_machine() {
    thread_local Machine the_machine;
    return the_machine;
}

// The BIOS day is TICKS_PER_DAY ticks long; the time of day follows the
// tick count, as DOS derives it.
platform::BiosTime current_time() { return platform::bios_time_at(the_machine().now % platform::CYCLES_PER_BIOS_DAY); }

std::uint32_t current_tick() { return current_time().tick; }

bool key_ready() { return platform::type_ahead_holds_key(the_machine().type_ahead); }

void save_shot(const ScriptCommand& shot) {
    const platform::Display& d = platform::the_display();
    const bool written = shot.four_by_three ? platform::write_indexed_png_4_by_3(shot.file, d.video, d.dac)
                                            : platform::write_indexed_png(shot.file, d.video, d.dac);
    if (!written) std::fprintf(stderr, "quarryfall-headless: cannot write %s\n", shot.file.c_str());
}

void carry_out(const ScriptCommand& command) {
    switch (command.kind) {
        case CommandKind::KEY:
            platform::end_promise();
            // Keys given at one moment are typed as fast as the program
            // takes them; none is lost to a full buffer.
            if (!the_machine().typed_ahead.empty() || !platform::type_ahead_push(the_machine().type_ahead, command.key))
                the_machine().typed_ahead.push_back(command.key);
            break;
        case CommandKind::SHOT: save_shot(command); break;
        case CommandKind::BREAK: platform::run_break_handler();
        case CommandKind::KILL: std::raise(SIGKILL); std::_Exit(137);
        case CommandKind::FAIL_ALLOC: platform::the_injected_faults().fail_next_allocation = true; break;
        case CommandKind::FAIL_WRITE: platform::the_injected_faults().bytes_until_disk_full = command.count; break;
        case CommandKind::WAIT: break;
    }
}

// Everything the script holds up to the present moment happens.
void run_due_commands() {
    Machine& m = the_machine();
    while (!m.pending.empty() && m.pending.front().at <= m.now) {
        const ScriptCommand command = m.pending.front().command;
        m.pending.pop_front();
        carry_out(command);
    }
}

// Time passes up to the target, the script's commands taking effect on the
// way. Past the script's end the run is over, as by Ctrl-Break.
void pass_time_until(std::uint64_t target) {
    Machine& m = the_machine();
    while (m.now < target) {
        if (m.pending.empty() && m.now >= m.script_end) platform::run_break_handler();
        std::uint64_t next = target;
        if (!m.pending.empty())
            next = std::min(next, m.pending.front().at);
        else
            next = std::min(next, m.script_end);
        m.now = next;  // later than now: due commands have run, the end lies ahead
        m.polls_at_this_time = 0;
        run_due_commands();
    }
}

void pass_time_to_next_tick() { pass_time_until(platform::start_of_next_tick(the_machine().now)); }

// A program that only waits for a key: time runs on to the next command.
void pass_time_until_key() {
    Machine& m = the_machine();
    while (!key_ready()) {
        if (m.pending.empty() && m.now >= m.script_end) platform::run_break_handler();
        pass_time_until(m.pending.empty() ? m.script_end : std::max(m.pending.front().at, m.now + 1));
    }
}

}  // namespace

void start_machine(const Script& script) {
    Machine& m = the_machine();
    m = Machine{};
    m.now = static_cast<std::uint64_t>(script.start_seconds) * PIT_HZ;
    std::uint64_t at = m.now;
    for (const ScriptCommand& command : script.commands) {
        if (command.kind == CommandKind::WAIT)
            at += command.count * CYCLES_PER_TICK;
        else
            m.pending.push_back({at, command});
    }
    m.script_end = at;
    platform::reset_display();
    platform::the_injected_faults() = platform::InjectedFaults{};
    platform::reset_poll_watch();
    run_due_commands();
}

std::uint64_t virtual_time() { return the_machine().now; }

std::optional<platform::ActionKeys> action_keys_given() { return the_machine().action_keys; }

platform::Activity activity_noted() { return the_machine().activity; }

const std::vector<bool>& text_entry_noted() { return the_machine().text_entry_notes; }

int game_overs_recorded_noted() { return the_machine().game_overs_recorded; }

const std::vector<std::string>& high_score_names_noted() { return the_machine().high_score_names; }

}  // namespace headless

namespace platform {

using namespace headless;

namespace {

// A program that changes its picture before the tick it promised would show
// the change late on a machine that slept on the promise: that is a fault of
// the program, and the run ends on it as on a failed check.
void stop_on_broken_promise() {
    const std::optional<BrokenPromise> broken = broken_promise();
    if (!broken) return;
    std::fprintf(stderr,
                 "quarryfall-headless: the program promised no change before tick %u, and its picture changed "
                 "at tick %u\n",
                 static_cast<unsigned>(broken->promised_tick), static_cast<unsigned>(broken->changed_at));
    std::fflush(stdout);
    std::abort();
}

// A key test or a clock read: when the program sees nothing new, it is only
// waiting, and time runs on to the next tick. The program's promise
// (nothing_due_before) leaves the clock as it is: time runs tick by tick,
// as it would without one.
void poll() {
    run_due_commands();
    const bool nothing_new = poll_finds_nothing_new(current_tick(), key_ready());
    stop_on_broken_promise();
    if (nothing_new || ++the_machine().polls_at_this_time > POLLS_BEFORE_TIME_MOVES) pass_time_to_next_tick();
}

}  // namespace

bool key_waiting() {
    poll();
    return key_ready();
}

std::uint8_t read_key() {
    Machine& m = the_machine();
    if (!m.type_ahead.pending_scan) {
        run_due_commands();
        pass_time_until_key();
    }
    end_promise();
    const std::uint8_t byte = type_ahead_take_byte(m.type_ahead);
    // A key taken makes room for one the script typed meanwhile.
    while (!m.typed_ahead.empty() && type_ahead_push(m.type_ahead, m.typed_ahead.front())) m.typed_ahead.pop_front();
    return byte;
}

std::uint32_t tick_count() {
    poll();
    return current_tick();
}

std::uint32_t seconds_of_day() {
    run_due_commands();
    return current_time().second;
}

void delay_ms(unsigned milliseconds) {
    run_due_commands();
    pass_time_until(the_machine().now + static_cast<std::uint64_t>(milliseconds) * PIT_HZ / 1000);
}

void speaker_tone(unsigned) {}

void set_action_keys(std::optional<ActionKeys> keys) { the_machine().action_keys = keys; }

void note_activity(Activity activity) { the_machine().activity = activity; }

void note_text_entry(bool asking) { the_machine().text_entry_notes.push_back(asking); }

void note_game_over_recorded() { ++the_machine().game_overs_recorded; }

void note_high_score_name(std::string_view name) { the_machine().high_score_names.emplace_back(name); }

void exit_program(int status) {
    std::fflush(stdout);
    std::exit(status);
}

}  // namespace platform
