// Gamepads: SDL's game controllers, plugged in and out at any time, type
// into the type-ahead the very codes the keyboard would, so that nothing
// above the back-end knows a pad from a keyboard and recordings hold keys.
//
// Outside a game the pad drives the menus: D-pad and left stick are the
// arrows, the south button Enter and the east button Esc. While a game or a
// playback runs the program names its five action keys, and the pad types
// those: left and right the Left and Right keys, up Rotate, down Drop, the
// west button One Down; Start pauses ('p'), Back turns the view ('r') and
// the east button is Esc.
//
// A held direction repeats as a PC keyboard's key does by default (half a
// second, then 10.9 times a second); the buttons type once per press.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "backend.h"

namespace platform::sdl {
namespace {

enum class Direction { UP, DOWN, LEFT, RIGHT };

// The stick counts as centred inside the dead zone. A direction is taken
// once the stick is pushed past half-way and kept until it comes back into
// the dead zone along that direction, so that a stick resting near the edge
// or on a diagonal does not chatter between two keys.
constexpr int STICK_DEAD_ZONE = 8000;
constexpr int STICK_PUSHED = 16000;

constexpr auto REPEAT_DELAY = std::chrono::milliseconds(500);
constexpr auto REPEAT_INTERVAL = std::chrono::milliseconds(92);

constexpr std::uint16_t KEY_ENTER = 13, KEY_ESC = 27, KEY_PAUSE = 'p', KEY_VIEW = 'r';

struct Pad {
    SDL_JoystickID id = -1;
    SDL_GameController* controller = nullptr;
    std::optional<Direction> stick;  // where the left stick points
};

// The direction that repeats: the last one pressed, on the D-pad or the
// stick of one pad, until that is let go.
struct HeldDirection {
    SDL_JoystickID pad = -1;
    bool on_stick = false;
    Direction direction = Direction::UP;
    PadClock::time_point next_repeat{};
};

struct Gamepads {
    bool started = false;
    std::vector<Pad> pads;
    std::optional<HeldDirection> held;
    std::optional<ActionKeys> action_keys;  // none: the menus' keys
};

Gamepads& gamepads() {
    static Gamepads the_gamepads;
    return the_gamepads;
}

std::uint16_t extended(std::uint8_t scan) { return static_cast<std::uint16_t>(0x100 + scan); }

std::uint16_t direction_key(Direction direction, const std::optional<ActionKeys>& keys) {
    if (!keys) {
        switch (direction) {
        case Direction::UP: return extended(SCAN_UP);
        case Direction::DOWN: return extended(SCAN_DOWN);
        case Direction::LEFT: return extended(SCAN_LEFT);
        case Direction::RIGHT: return extended(SCAN_RIGHT);
        }
    }
    switch (direction) {
    case Direction::LEFT: return (*keys)[0];
    case Direction::RIGHT: return (*keys)[1];
    case Direction::DOWN: return (*keys)[2];   // Drop
    case Direction::UP: return (*keys)[3];     // Rotate
    }
    return 0;
}

std::optional<std::uint16_t> button_key(Uint8 button, const std::optional<ActionKeys>& keys) {
    if (button == SDL_CONTROLLER_BUTTON_B) return KEY_ESC;
    if (!keys) {
        if (button == SDL_CONTROLLER_BUTTON_A) return KEY_ENTER;
        return std::nullopt;
    }
    switch (button) {
    case SDL_CONTROLLER_BUTTON_X: return (*keys)[4];  // One Down
    case SDL_CONTROLLER_BUTTON_START: return KEY_PAUSE;
    case SDL_CONTROLLER_BUTTON_BACK: return KEY_VIEW;
    default: return std::nullopt;
    }
}

std::optional<Direction> d_pad_direction(Uint8 button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return Direction::UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Direction::DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Direction::LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Direction::RIGHT;
    default: return std::nullopt;
    }
}

// How far the stick is pushed towards the direction (negative: away).
int push_towards(Direction direction, int x, int y) {
    switch (direction) {
    case Direction::UP: return -y;
    case Direction::DOWN: return y;
    case Direction::LEFT: return -x;
    case Direction::RIGHT: return x;
    }
    return 0;
}

std::optional<Direction> stick_direction(int x, int y, std::optional<Direction> before) {
    if (before && push_towards(*before, x, y) >= STICK_DEAD_ZONE) return before;
    if (std::max(std::abs(x), std::abs(y)) < STICK_PUSHED) return std::nullopt;
    if (std::abs(x) >= std::abs(y)) return x < 0 ? Direction::LEFT : Direction::RIGHT;
    return y < 0 ? Direction::UP : Direction::DOWN;
}

Pad* find_pad(SDL_JoystickID id) {
    for (Pad& pad : gamepads().pads)
        if (pad.id == id) return &pad;
    return nullptr;
}

void press_direction(SDL_JoystickID pad, bool on_stick, Direction direction, PadClock::time_point now) {
    Gamepads& g = gamepads();
    type_key_code(direction_key(direction, g.action_keys));
    g.held = HeldDirection{pad, on_stick, direction, now + REPEAT_DELAY};
}

void let_go_of_direction(SDL_JoystickID pad, bool on_stick, Direction direction) {
    std::optional<HeldDirection>& held = gamepads().held;
    if (held && held->pad == pad && held->on_stick == on_stick && held->direction == direction)
        held.reset();
}

void open_pad(int device_index) {
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    if (!controller) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (find_pad(id)) {
        SDL_GameControllerClose(controller);  // already open: SDL counted a second user
        return;
    }
    gamepads().pads.push_back(Pad{id, controller, std::nullopt});
}

// A pad pulled out mid-game types nothing: the game goes on as it was. SDL
// lets go of its buttons and stick first; whatever it held stops repeating
// even where that is missed.
void close_pad(SDL_JoystickID id) {
    Gamepads& g = gamepads();
    const auto pad = std::find_if(g.pads.begin(), g.pads.end(), [id](const Pad& p) { return p.id == id; });
    if (pad == g.pads.end()) return;
    SDL_GameControllerClose(pad->controller);
    g.pads.erase(pad);
    if (g.held && g.held->pad == id) g.held.reset();
}

void take_button(const SDL_ControllerButtonEvent& event, PadClock::time_point now) {
    if (!find_pad(event.which)) return;
    const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
    if (const auto direction = d_pad_direction(event.button)) {
        if (down) press_direction(event.which, false, *direction, now);
        else let_go_of_direction(event.which, false, *direction);
        return;
    }
    if (!down) return;
    if (const auto key = button_key(event.button, gamepads().action_keys)) type_key_code(*key);
}

void take_stick(const SDL_ControllerAxisEvent& event, PadClock::time_point now) {
    if (event.axis != SDL_CONTROLLER_AXIS_LEFTX && event.axis != SDL_CONTROLLER_AXIS_LEFTY) return;
    Pad* pad = find_pad(event.which);
    if (!pad) return;
    const int x = SDL_GameControllerGetAxis(pad->controller, SDL_CONTROLLER_AXIS_LEFTX);
    const int y = SDL_GameControllerGetAxis(pad->controller, SDL_CONTROLLER_AXIS_LEFTY);
    const std::optional<Direction> before = pad->stick;
    pad->stick = stick_direction(x, y, before);
    if (pad->stick == before) return;
    if (before) let_go_of_direction(pad->id, true, *before);
    if (pad->stick) press_direction(pad->id, true, *pad->stick, now);
}

}  // namespace

void start_gamepads() {
    Gamepads& g = gamepads();
    // Buttons by where they sit, not by what they are labelled: the south
    // button is Enter on a Nintendo pad too, where it reads B.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    // Without a joystick device the game is played on the keyboard alone.
    if (g.started || SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
    g.started = true;  // the pads plugged in already arrive as events
}

void stop_gamepads() {
    Gamepads& g = gamepads();
    if (!g.started) return;
    for (const Pad& pad : g.pads) SDL_GameControllerClose(pad.controller);
    g.pads.clear();
    g.held.reset();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    g.started = false;
}

bool gamepad_plugged_in() { return !gamepads().pads.empty(); }

void take_controller_event(const SDL_Event& event, PadClock::time_point now) {
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: open_pad(event.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: close_pad(event.cdevice.which); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: take_button(event.cbutton, now); break;
    case SDL_CONTROLLERAXISMOTION: take_stick(event.caxis, now); break;
    default: break;
    }
}

void repeat_held_direction(PadClock::time_point now) {
    Gamepads& g = gamepads();
    if (!g.held || now < g.held->next_repeat) return;
    type_key_code(direction_key(g.held->direction, g.action_keys));
    g.held->next_repeat += REPEAT_INTERVAL;
    // A program that has not looked for a while gets one key, not a burst.
    if (g.held->next_repeat <= now) g.held->next_repeat = now + REPEAT_INTERVAL;
}

int milliseconds_until_pad_repeat(PadClock::time_point now) {
    const std::optional<HeldDirection>& held = gamepads().held;
    if (!held) return -1;
    if (held->next_repeat <= now) return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(held->next_repeat - now).count());
}

}  // namespace platform::sdl

namespace platform {

void set_action_keys(std::optional<ActionKeys> keys) { sdl::gamepads().action_keys = keys; }

}  // namespace platform
