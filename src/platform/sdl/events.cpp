// SDL's event queue: every event the window sends is handled here, either
// by the window itself (fullscreen, screenshot, redraw, close) or handed to
// the keyboard or the gamepads.
#include <time.h>

#include <algorithm>
#include <chrono>

#include "backend.h"

namespace platform::sdl {
namespace {

using Clock = std::chrono::steady_clock;

// The program polls in bursts (a key test, a clock read, another key test);
// asking the X server for events at each poll costs several system calls
// and finds nothing new within a millisecond or two.
constexpr auto PUMP_INTERVAL = std::chrono::milliseconds(2);

// Nothing wakes a wait when a pad is pressed: SDL polls a plugged-in pad
// every millisecond while it waits. A look every 8 ms is quick enough for a
// thumb, and a keyboard key waits no longer than that for it.
constexpr int PAD_POLL_MS = 8;

Clock::time_point& the_last_pump() {
    static Clock::time_point when;
    return when;
}

// F11 and Alt+Enter switch fullscreen, F12 takes a screenshot; the game
// never sees these keys.
bool handle_window_key(const SDL_KeyboardEvent& event) {
    const SDL_Keysym& key = event.keysym;
    const bool fullscreen_key =
        key.sym == SDLK_F11 || ((key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT));
    if (fullscreen_key) {
        if (!event.repeat) toggle_fullscreen();
        return true;
    }
    if (key.sym == SDLK_F12) {
        if (!event.repeat) save_screenshot();
        return true;
    }
    return false;
}

void handle_window_event(const SDL_WindowEvent& event) {
    forget_window_size();
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE: note_break(); break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED: mark_screen_stale(); break;
        default: break;
    }
}

void handle_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: note_break(); break;
        case SDL_WINDOWEVENT: handle_window_event(event.window); break;
        case SDL_KEYDOWN:
            if (!handle_window_key(event.key)) handle_key_down(event.key);
            break;
        case SDL_TEXTINPUT: handle_text_input(event.text); break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION: handle_controller_event(event, Clock::now()); break;
        case SDL_RENDER_TARGETS_RESET: mark_screen_stale(); break;
        case SDL_RENDER_DEVICE_RESET:
            forget_textures();
            mark_screen_stale();
            break;
        default: break;
    }
}

// A key the type-ahead has no room for stays in SDL's queue, and all behind
// it, until the program has read a key: keys typed while the program is busy
// (a beep, a row flash) are kept in order, not dropped. A break and the
// window's own keys still get through.
bool waits_for_room(const SDL_Event& event) {
    if (!type_ahead_full()) return false;
    if (event.type == SDL_TEXTINPUT) return true;
    if (event.type != SDL_KEYDOWN) return false;
    const SDL_Keysym& key = event.key.keysym;
    return !(key.mod & (KMOD_CTRL | KMOD_ALT)) && key.sym != SDLK_F11 && key.sym != SDLK_F12;
}

// Handles what is already in SDL's queue, without asking the window system.
void handle_queued_events() {
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 && !waits_for_room(event)) {
        SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        handle_event(event);
    }
}

void sleep_ms(int milliseconds) {
    timespec span{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    nanosleep(&span, nullptr);  // SIGINT ends it early, which is wanted
}

// Sleeps a little at a time, asking for events in between, until one
// arrives or the time is up.
void wait_polling_pads(int timeout_ms) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left > 0) sleep_ms(static_cast<int>(std::min<long long>(left, PAD_POLL_MS)));
        the_last_pump() = Clock::now();
        SDL_PumpEvents();
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 || the_last_pump() >= end ||
            break_noted())
            break;
    }
    handle_queued_events();
}

}  // namespace

void drain_events() {
    if (!window_is_open()) return;
    const Clock::time_point now = Clock::now();
    if (now - the_last_pump() >= PUMP_INTERVAL) {
        the_last_pump() = now;
        SDL_PumpEvents();
    }
    handle_queued_events();
    repeat_held_direction(now);
}

void handle_delivered_events() {
    if (!window_is_open()) return;
    the_last_pump() = Clock::now();
    SDL_PumpEvents();
    handle_queued_events();
}

void wait_for_events(int timeout_ms) {
    if (timeout_ms <= 0) return;
    if (!window_is_open()) {
        sleep_ms(timeout_ms);
        return;
    }
    // With the type-ahead full, a key waiting in SDL's queue would end every
    // wait at once: sleep instead, the program has keys to read.
    if (type_ahead_full()) {
        sleep_ms(timeout_ms);
        handle_delivered_events();
        return;
    }
    if (gamepad_plugged_in()) {
        wait_polling_pads(timeout_ms);
        return;
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout_ms)) handle_event(event);
    handle_queued_events();  // the wait has just asked the window system
    the_last_pump() = Clock::now();
}

}  // namespace platform::sdl

namespace platform {

// The window acts for no absent player: a game behind other windows goes on
// as it did under DOS.
void note_activity(Activity) {}

// The desktop has its keyboard at hand.
void note_text_entry(bool) {}

// The desktop game posts nothing (quarryfall-board submit does, from a file).
void note_game_over_recorded() {}
void note_high_score_name(std::string_view) {}

}  // namespace platform
