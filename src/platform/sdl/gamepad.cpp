// Gamepads: SDL's game controllers, plugged in and out at any time, type
// into the type-ahead what the shared pad mapping says (pad_mapping.h): the
// menus' keys outside a game, the action keys in force inside one, a held
// direction repeating as a key does.
#include <algorithm>
#include <vector>

#include "backend.h"
#include "platform/pad_mapping.h"

namespace platform::sdl {
namespace {

struct Pad {
    SDL_JoystickID id = -1;
    SDL_GameController* controller = nullptr;
    std::optional<PadDirection> stick;  // where the left stick points
};

struct Gamepads {
    bool looked_for = false;  // started, or tried to, since the last stop
    bool started = false;
    std::vector<Pad> pads;
    PadRepeat repeat;
    std::optional<ActionKeys> action_keys;  // none: the menus' keys
};

Gamepads& the_gamepads() {
    static Gamepads the_gamepads;
    return the_gamepads;
}

// SDL's buttons by where they sit (button labels are switched off).
std::optional<PadButton> pad_button(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return PadButton::SOUTH;
        case SDL_CONTROLLER_BUTTON_B: return PadButton::EAST;
        case SDL_CONTROLLER_BUTTON_X: return PadButton::WEST;
        case SDL_CONTROLLER_BUTTON_Y: return PadButton::NORTH;
        case SDL_CONTROLLER_BUTTON_BACK: return PadButton::BACK;
        case SDL_CONTROLLER_BUTTON_START: return PadButton::START;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::D_PAD_UP;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::D_PAD_DOWN;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::D_PAD_LEFT;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::D_PAD_RIGHT;
        default: return std::nullopt;
    }
}

Pad* find_pad(SDL_JoystickID id) {
    for (Pad& pad : the_gamepads().pads)
        if (pad.id == id) return &pad;
    return nullptr;
}

void press_direction(PadHold hold, PadClock::time_point now) {
    Gamepads& g = the_gamepads();
    type_key_code(press_pad_direction(g.repeat, hold, now, g.action_keys));
}

void open_pad(int device_index) {
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    if (!controller) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (find_pad(id)) {
        SDL_GameControllerClose(controller);  // already open: SDL counted a second user
        return;
    }
    the_gamepads().pads.push_back(Pad{id, controller, std::nullopt});
}

// A pad pulled out mid-game types nothing: the game goes on as it was. SDL
// lets go of its buttons and stick first; whatever it held stops repeating
// even where that is missed.
void close_pad(SDL_JoystickID id) {
    Gamepads& g = the_gamepads();
    const auto pad = std::find_if(g.pads.begin(), g.pads.end(), [id](const Pad& p) { return p.id == id; });
    if (pad == g.pads.end()) return;
    SDL_GameControllerClose(pad->controller);
    g.pads.erase(pad);
    forget_pad(g.repeat, id);
}

void handle_button(const SDL_ControllerButtonEvent& event, PadClock::time_point now) {
    const std::optional<PadButton> button = pad_button(event.button);
    if (!find_pad(event.which) || !button) return;
    const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
    Gamepads& g = the_gamepads();
    if (const auto direction = d_pad_direction(*button)) {
        const PadHold hold{event.which, false, *direction, std::nullopt};
        if (down)
            press_direction(hold, now);
        else
            let_go_of_pad_direction(g.repeat, hold);
        return;
    }
    if (!down) return;
    if (const auto key = pad_button_key(*button, g.action_keys)) type_key_code(*key);
}

void handle_stick(const SDL_ControllerAxisEvent& event, PadClock::time_point now) {
    if (event.axis != SDL_CONTROLLER_AXIS_LEFTX && event.axis != SDL_CONTROLLER_AXIS_LEFTY) return;
    Pad* pad = find_pad(event.which);
    if (!pad) return;
    const int x = SDL_GameControllerGetAxis(pad->controller, SDL_CONTROLLER_AXIS_LEFTX);
    const int y = SDL_GameControllerGetAxis(pad->controller, SDL_CONTROLLER_AXIS_LEFTY);
    const std::optional<PadDirection> before = pad->stick;
    pad->stick = pad_stick_direction(x, y, before);
    if (pad->stick == before) return;
    if (before) let_go_of_pad_direction(the_gamepads().repeat, {pad->id, true, *before, std::nullopt});
    if (pad->stick) press_direction({pad->id, true, *pad->stick, std::nullopt}, now);
}

}  // namespace

void start_gamepads() {
    Gamepads& g = the_gamepads();
    if (g.looked_for) return;
    g.looked_for = true;
    // Buttons by where they sit, not by what they are labelled: the south
    // button is Enter on a Nintendo pad too, where it reads B.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    // Without a joystick device the game is played on the keyboard alone.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
    g.started = true;  // the pads plugged in already arrive as events
}

void stop_gamepads() {
    Gamepads& g = the_gamepads();
    g.looked_for = false;
    if (!g.started) return;
    for (const Pad& pad : g.pads) SDL_GameControllerClose(pad.controller);
    g.pads.clear();
    g.repeat.held.reset();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    g.started = false;
}

bool gamepad_plugged_in() { return !the_gamepads().pads.empty(); }

void handle_controller_event(const SDL_Event& event, PadClock::time_point now) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED: open_pad(event.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: close_pad(event.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: handle_button(event.cbutton, now); break;
        case SDL_CONTROLLERAXISMOTION: handle_stick(event.caxis, now); break;
        default: break;
    }
}

void repeat_held_direction(PadClock::time_point now) {
    Gamepads& g = the_gamepads();
    if (const auto key = repeat_pad_direction(g.repeat, now, g.action_keys)) type_key_code(*key);
}

int milliseconds_until_pad_repeat(PadClock::time_point now) { return pad_repeat_due_in_ms(the_gamepads().repeat, now); }

}  // namespace platform::sdl

namespace platform {

void set_action_keys(std::optional<ActionKeys> keys) { sdl::the_gamepads().action_keys = keys; }

}  // namespace platform
