// A pad made with SDL's virtual joystick, on SDL's dummy video driver: its
// buttons and left stick type the codes the keyboard would, the menus' keys
// outside a game and the game's action keys inside one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "backend.h"
#include "platform/platform.h"

namespace {

using namespace platform::sdl;
using std::chrono::milliseconds;

std::vector<int> drain() {
    std::vector<int> bytes;
    while (type_ahead_holds_key()) bytes.push_back(read_key_byte());
    return bytes;
}

// Left, Right, Drop, Rotate, One Down, redefined.
constexpr platform::ActionKeys REDEFINED = {'j', 'l', 0x150, 'i', ' '};

// A game controller plugged in through SDL's virtual joystick.
struct VirtualPad {
    int device = -1;
    SDL_Joystick* joystick = nullptr;

    void plug() {
        SDL_VirtualJoystickDesc pad{};
        pad.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        pad.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        pad.naxes = SDL_CONTROLLER_AXIS_MAX;
        pad.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        pad.name = "virtual pad";
        device = SDL_JoystickAttachVirtualEx(&pad);
        ASSERT_GE(device, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(device);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
    }
    void unplug() {
        if (!joystick) return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
        SDL_JoystickClose(joystick);
        joystick = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
    ~VirtualPad() { unplug(); }

    void button(SDL_GameControllerButton which, bool down) {
        SDL_JoystickSetVirtualButton(joystick, which, down ? 1 : 0);
    }
    void stick(Sint16 x, Sint16 y) {
        SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, x);
        SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, y);
    }
};

// The pad's events handed on at a moment the test chooses.
void deliver_at(PadClock::time_point when) {
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERDEVICEREMAPPED) > 0)
        handle_controller_event(event, when);
}

class SdlGamepad : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // The dummy driver's window never has the keyboard focus, without
        // which SDL keeps a pad's presses from the program.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_TRUE(open_window()) << SDL_GetError();
        start_gamepads();  // as the window's first picture does
        platform::set_action_keys(std::nullopt);
        drain();
    }
    void TearDown() override {
        pad.unplug();
        platform::set_action_keys(std::nullopt);
        close_window();
    }

    // Plugged in, and taken in by the window's own event handling.
    void plug_in(VirtualPad& which) {
        which.plug();
        handle_delivered_events();
    }

    VirtualPad pad;
};

// A button, or the left stick pushed to (x, y) and let go.
struct Control {
    SDL_GameControllerButton button = SDL_CONTROLLER_BUTTON_INVALID;
    Sint16 x = 0, y = 0;
};

TEST_F(SdlGamepad, ButtonsAndStickTypeTheMenuKeysOrTheGameKeysInForce) {
    struct Case {
        const char* name;
        Control control;
        std::vector<int> in_menus, in_game;
    };
    const Case cases[] = {
        {"D-pad up", {SDL_CONTROLLER_BUTTON_DPAD_UP}, {0, 0x48}, {'i'}},
        {"D-pad down", {SDL_CONTROLLER_BUTTON_DPAD_DOWN}, {0, 0x50}, {0, 0x50}},
        {"D-pad left", {SDL_CONTROLLER_BUTTON_DPAD_LEFT}, {0, 0x4B}, {'j'}},
        {"D-pad right", {SDL_CONTROLLER_BUTTON_DPAD_RIGHT}, {0, 0x4D}, {'l'}},
        {"south", {SDL_CONTROLLER_BUTTON_A}, {13}, {}},
        {"east", {SDL_CONTROLLER_BUTTON_B}, {27}, {27}},
        {"west", {SDL_CONTROLLER_BUTTON_X}, {}, {' '}},
        {"north", {SDL_CONTROLLER_BUTTON_Y}, {}, {}},
        {"start", {SDL_CONTROLLER_BUTTON_START}, {}, {'p'}},
        {"back", {SDL_CONTROLLER_BUTTON_BACK}, {}, {'r'}},
        {"stick left", {.x = -32768}, {0, 0x4B}, {'j'}},
        {"stick right", {.x = 20000}, {0, 0x4D}, {'l'}},
        {"stick up", {.y = -32768}, {0, 0x48}, {'i'}},
        {"stick down, a little left", {.x = -15000, .y = 30000}, {0, 0x50}, {0, 0x50}},
        {"stick inside its dead zone", {.x = 7000, .y = -7000}, {}, {}},
        {"stick not half-way", {.x = 15000}, {}, {}},
    };
    plug_in(pad);
    for (const bool in_game : {false, true}) {
        platform::set_action_keys(in_game ? std::optional(REDEFINED) : std::nullopt);
        for (const Case& c : cases) {
            if (c.control.button != SDL_CONTROLLER_BUTTON_INVALID) {
                pad.button(c.control.button, true);
                handle_delivered_events();
                pad.button(c.control.button, false);
            } else {
                pad.stick(c.control.x, c.control.y);
                handle_delivered_events();
                pad.stick(0, 0);
            }
            handle_delivered_events();
            EXPECT_EQ(drain(), in_game ? c.in_game : c.in_menus) << c.name << (in_game ? " in a game" : "");
        }
    }
}

// A stick at rest near the edge or on a diagonal keeps its one direction.
TEST_F(SdlGamepad, TheStickKeepsItsDirectionUntilItComesBackIntoTheDeadZone) {
    struct Step {
        Sint16 x, y;
        std::vector<int> typed;
    };
    const Step steps[] = {
        {20000, 0, {0, 0x4D}},     {12000, 0, {}},           {12000, 14000, {}},
        {20000, 20000, {}},        {4000, 20000, {0, 0x50}}, {-20000, 20000, {}},
        {-20000, 5000, {0, 0x4B}}, {-7000, 0, {}},           {-20000, 0, {0, 0x4B}},
    };
    plug_in(pad);
    for (const Step& step : steps) {
        pad.stick(step.x, step.y);
        handle_delivered_events();
        EXPECT_EQ(drain(), step.typed) << step.x << ", " << step.y;
    }
}

// Held like a key: half a second, then 10.9 times a second, without a burst
// for a program that has not looked for a while.
TEST_F(SdlGamepad, AHeldDirectionRepeatsAsAKeyboardKeyDoes) {
    plug_in(pad);
    platform::set_action_keys(REDEFINED);
    const PadClock::time_point start = PadClock::now();
    const auto at = [start](int ms) { return start + milliseconds(ms); };
    for (const bool on_stick : {false, true}) {
        SCOPED_TRACE(on_stick ? "stick" : "D-pad");
        if (on_stick)
            pad.stick(-30000, 0);
        else
            pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
        deliver_at(at(0));
        EXPECT_EQ(drain(), std::vector<int>{'j'});
        EXPECT_EQ(milliseconds_until_pad_repeat(at(0)), 500);
        struct Moment {
            int ms, keys;
        };
        for (const Moment m : {Moment{499, 0}, Moment{500, 1}, Moment{591, 0}, Moment{592, 1}, Moment{5000, 1},
                               Moment{5001, 0}, Moment{5092, 1}}) {
            repeat_held_direction(at(m.ms));
            EXPECT_EQ(drain(), std::vector<int>(static_cast<std::size_t>(m.keys), 'j')) << m.ms << " ms";
        }
        if (on_stick)
            pad.stick(0, 0);
        else
            pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
        deliver_at(at(6000));
        repeat_held_direction(at(9000));
        EXPECT_EQ(drain(), std::vector<int>{});
        EXPECT_EQ(milliseconds_until_pad_repeat(at(9000)), -1);
    }
}

// Pulled out mid-game with a direction held: nothing more is typed, the game
// keeps its keys, and a pad plugged in again (or another) types them.
TEST_F(SdlGamepad, APadPulledOutMidGameTypesNothingMoreAndOneComingBackPlaysOn) {
    VirtualPad second;
    plug_in(pad);
    plug_in(second);
    platform::set_action_keys(REDEFINED);
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    handle_delivered_events();
    EXPECT_EQ(drain(), (std::vector<int>{0, 0x50}));
    pad.unplug();
    handle_delivered_events();
    repeat_held_direction(PadClock::now() + std::chrono::seconds(10));
    EXPECT_EQ(milliseconds_until_pad_repeat(PadClock::now()), -1);
    EXPECT_EQ(drain(), std::vector<int>{});
    second.button(SDL_CONTROLLER_BUTTON_START, true);
    handle_delivered_events();
    EXPECT_EQ(drain(), std::vector<int>{'p'});
    plug_in(pad);
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    // Read as the game reads, through a wait that looks at the pads.
    EXPECT_EQ(platform::read_key(), 'j');
    EXPECT_FALSE(platform::key_waiting());
}

// SDL's search for controllers waits until the window shows its first
// picture; a pad plugged in before the game started plays all the same.
TEST(SdlGamepads, StartWithTheWindowsFirstPictureAndFindThePadsPluggedInBefore) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    VirtualPad pad;
    pad.plug();
    ASSERT_TRUE(open_window()) << SDL_GetError();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    platform::set_video_mode(platform::MODE_GRAPHICS);
    mark_screen_stale();
    for (int wait = 0; wait < 50 && !gamepad_plugged_in(); ++wait) {
        present_when_due();
        handle_delivered_events();
        SDL_Delay(5);
    }
    EXPECT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    EXPECT_TRUE(gamepad_plugged_in());
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    handle_delivered_events();
    EXPECT_EQ(drain(), std::vector<int>{13});
    pad.unplug();
    close_window();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

}  // namespace
