// How a gamepad types keys, the same on every back-end that reads one (SDL's
// game controllers on the desktop, the browser's Gamepad API in a page): like
// a joystick driver that stuffs the BIOS type-ahead buffer, a pad types the
// very codes the keyboard would, so that nothing above the platform layer
// knows a pad from a keyboard and recordings hold keys.
//
// Outside a game the pad drives the menus: D-pad and left stick are the
// arrows, the south button Enter and the east button Esc. While a game or a
// playback runs the program names its five action keys (set_action_keys),
// and the pad types those: left and right the Left and Right keys, up
// Rotate, down Drop, the west button One Down; Start pauses ('p'), Back
// turns the view ('r') and the east button is Esc.
//
// A held direction repeats as a PC keyboard's key does by default (half a
// second, then 10.9 times a second); the buttons type once per press, except
// where a back-end holds one as a key (the page's touch One Down).
//
// Game code never includes this header.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform.h"

namespace platform {

// A pad's buttons by where they sit, not by what they are labelled (the
// letters of an Xbox pad): the south button is Enter on a Nintendo pad too,
// where it reads B.
enum class PadButton {
    SOUTH,
    EAST,
    WEST,
    NORTH,
    BACK,
    START,
    D_PAD_UP,
    D_PAD_DOWN,
    D_PAD_LEFT,
    D_PAD_RIGHT,
};

enum class PadDirection { UP, DOWN, LEFT, RIGHT };

// The left stick's axes, from -32768 to 32767 (a browser's -1 to 1 is scaled
// to this), y growing downwards. The stick counts as centred inside the dead
// zone. A direction is taken once the stick is pushed past half-way and kept
// until it comes back into the dead zone along that direction, so that a
// stick resting near the edge or on a diagonal does not chatter between two
// keys.
constexpr int PAD_STICK_FULL = 32767;
constexpr int PAD_STICK_DEAD_ZONE = 8000;
constexpr int PAD_STICK_PUSHED = 16000;

using PadClock = std::chrono::steady_clock;
constexpr auto PAD_REPEAT_DELAY = std::chrono::milliseconds(500);
constexpr auto PAD_REPEAT_INTERVAL = std::chrono::milliseconds(92);

// The key a direction types: an arrow in the menus, an action key in a game.
std::uint16_t pad_direction_key(PadDirection direction, const std::optional<ActionKeys>& keys);

// The key a button other than the D-pad types, if any.
std::optional<std::uint16_t> pad_button_key(PadButton button, const std::optional<ActionKeys>& keys);

// The direction of a D-pad button; none for the other buttons.
std::optional<PadDirection> d_pad_direction(PadButton button);

// Where the stick at (x, y) points, given where it pointed before.
std::optional<PadDirection> pad_stick_direction(int x, int y, std::optional<PadDirection> before);

// A direction held on one pad (numbered as its back-end likes), on its
// D-pad or its stick; or, where `button` is set, that button held as a key
// that repeats (the page's touch controls hold One Down so).
struct PadHold {
    int pad = -1;
    bool on_stick = false;
    PadDirection direction = PadDirection::UP;
    std::optional<PadButton> button;
};

// The direction (or button) that repeats: the last one pressed, until that
// is let go.
struct PadRepeat {
    std::optional<PadHold> held;
    PadClock::time_point next_repeat{};
};

// A direction pressed: the key it types now (0 for a held button that types
// nothing here); it repeats from now on.
std::uint16_t press_pad_direction(PadRepeat& repeat, PadHold hold, PadClock::time_point now,
                                  const std::optional<ActionKeys>& keys);
// A direction let go of: it stops repeating if it was the one that repeated.
void let_go_of_pad_direction(PadRepeat& repeat, PadHold hold);
// A pad pulled out: whatever it held stops repeating.
void forget_pad(PadRepeat& repeat, int pad);
// The key the held direction types again, once its repeat is due. A program
// that has not looked for a while gets one key, not a burst.
std::optional<std::uint16_t> repeat_pad_direction(PadRepeat& repeat, PadClock::time_point now,
                                                  const std::optional<ActionKeys>& keys);
// Milliseconds until the held direction repeats; -1 when none is held.
int pad_repeat_due_in_ms(const PadRepeat& repeat, PadClock::time_point now);

}  // namespace platform
