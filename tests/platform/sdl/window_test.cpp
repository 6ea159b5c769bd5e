// The window shows the whole picture, 4:3 and letterboxed, in whatever size
// the window really has: windowed, after a switch to fullscreen and back, and
// after a resize. Run on an X server of its own without a window manager,
// where nobody carries out a switch to fullscreen and SDL's idea of the
// window's size goes wrong. The window carries the class a dock matches to
// the desktop entry, and the game's icon. F12 saves the picture at 4:3.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "backend.h"
#include "platform/file_places.h"
#include "platform/sdl/x_server.h"
#include "window_icon_pixels.h"

namespace {

using namespace platform::sdl;

constexpr std::uint8_t BODY = 1, TOP_LEFT = 2, BOTTOM_RIGHT = 3;
constexpr unsigned long RED = 0xFF0000, BLUE = 0x0000FF, GREEN = 0x00FF00, BLACK = 0;

// A red picture with a blue block in its top-left corner and a green one in
// its bottom-right corner.
void draw_test_picture() {
    platform::set_video_mode(platform::MODE_GRAPHICS);
    platform::set_dac_entry(BODY, {63, 0, 0});
    platform::set_dac_entry(TOP_LEFT, {0, 0, 63});
    platform::set_dac_entry(BOTTOM_RIGHT, {0, 63, 0});
    auto& video = platform::video_memory();
    for (int y = 0; y < platform::VIDEO_HEIGHT; ++y)
        for (int x = 0; x < platform::VIDEO_WIDTH; ++x)
            video[y * platform::VIDEO_WIDTH + x] = x < 32 && y < 20       ? TOP_LEFT
                                                   : x >= 288 && y >= 180 ? BOTTOM_RIGHT
                                                                          : BODY;
}

// Lets the window take its events and present, as the game's waits do.
void settle() {
    for (int round = 0; round < 15; ++round) {
        handle_delivered_events();
        present_when_due();
        SDL_Delay(20);
    }
}

// The largest 4:3 box centred in a window of this size.
struct Box {
    int x, y, w, h;
};
Box letterbox_of(int width, int height) {
    const int h = std::min(height, width * 3 / 4);
    const int w = std::min(width, h * 4 / 3);
    return {(width - w) / 2, (height - h) / 2, w, h};
}

// The whole picture fills the box of the window's real size: its corners
// at the box's corners, black around it.
void expect_whole_picture(::Display* x, ::Window window, const char* when) {
    XSync(x, False);
    ::Window root = 0;
    int wx = 0, wy = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    ASSERT_TRUE(XGetGeometry(x, window, &root, &wx, &wy, &width, &height, &border, &depth));
    XImage* image = XGetImage(x, window, 0, 0, width, height, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    const Box box = letterbox_of(static_cast<int>(width), static_cast<int>(height));
    const auto colour_at = [&](int px, int py) { return XGetPixel(image, px, py) & 0xFFFFFF; };
    const std::string where = std::string(when) + ", window " + std::to_string(width) + " x " + std::to_string(height);
    EXPECT_EQ(colour_at(box.x, box.y), BLUE) << where;
    EXPECT_EQ(colour_at(box.x + box.w - 1, box.y + box.h - 1), GREEN) << where;
    EXPECT_EQ(colour_at(box.x + box.w / 2, box.y + box.h / 2), RED) << where;
    EXPECT_EQ(colour_at(box.x + box.w - 1, box.y), RED) << where;
    if (box.x > 0) {
        EXPECT_EQ(colour_at(box.x - 1, box.y + box.h / 2), BLACK) << where;
        EXPECT_EQ(colour_at(box.x + box.w, box.y + box.h / 2), BLACK) << where;
    }
    if (box.y > 0) {
        EXPECT_EQ(colour_at(box.x + box.w / 2, box.y - 1), BLACK) << where;
        EXPECT_EQ(colour_at(box.x + box.w / 2, box.y + box.h), BLACK) << where;
    }
    XDestroyImage(image);
}

// A colour that only the top-left block uses changes: that part of the
// window follows, the rest stays.
void expect_changed_corner(::Display* x, ::Window window) {
    platform::set_dac_entry(TOP_LEFT, {63, 63, 63});
    settle();
    XSync(x, False);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(x, window, &attributes));
    XImage* image = XGetImage(x, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    const Box box = letterbox_of(attributes.width, attributes.height);
    EXPECT_EQ(XGetPixel(image, box.x, box.y) & 0xFFFFFF, 0xFFFFFFul) << "the changed block";
    EXPECT_EQ(XGetPixel(image, box.x + box.w / 2, box.y + box.h / 2) & 0xFFFFFF, RED) << "the rest";
    XDestroyImage(image);
    platform::set_dac_entry(TOP_LEFT, {0, 0, 63});
    settle();
}

TEST(SdlWindow, TheWholePictureShowsFullscreenAndBackAndAfterAResizeWithoutAWindowManager) {
    // The pixels are shared with a server on this machine that can share
    // memory; to any other they go through SDL's window surface.
    struct Case {
        XServerKind kind;
        const char* name;
        bool shared;
    };
    const Case cases[] = {{XServerKind::LOCAL, "local X server", true},
                          {XServerKind::WITHOUT_SHARED_MEMORY, "X server without shared memory", false},
                          {XServerKind::OVER_THE_NETWORK, "X server through the network", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XServer server;
        if (!server.start(c.kind)) GTEST_SKIP() << "needs Xvfb";
        setenv("DISPLAY", server.display.c_str(), 1);
        unsetenv("SDL_VIDEODRIVER");
        ::Display* x = XOpenDisplay(server.display.c_str());
        ASSERT_NE(x, nullptr) << server.display;
        for (const bool gpu : {false, true}) {
            SCOPED_TRACE(gpu ? "through the graphics card" : "into the window's pixels");
            use_gpu_renderer(gpu);
            draw_test_picture();
            ASSERT_TRUE(open_window()) << SDL_GetError();
            if (gpu && !SDL_GL_GetCurrentContext()) {
                close_window();
                std::printf("no OpenGL on this X server: the graphics card's way is not tried\n");
                continue;
            }
            settle();
            const ::Window window = find_top_level(x, "Quarryfall");
            ASSERT_NE(window, 0u);
            expect_whole_picture(x, window, "windowed");
            EXPECT_EQ(window_pixels_shared(), c.shared && !gpu);
            expect_changed_corner(x, window);
            toggle_fullscreen();
            settle();
            expect_whole_picture(x, window, "fullscreen");
            toggle_fullscreen();
            settle();
            expect_whole_picture(x, window, "back from fullscreen");
            XResizeWindow(x, window, 800, 400);
            XSync(x, False);
            settle();
            expect_whole_picture(x, window, "resized");
            close_window();
        }
        use_gpu_renderer(false);
        XCloseDisplay(x);
    }
}

// The window's 32-bit property as longs, as Xlib hands them out.
std::vector<unsigned long> cardinal_property(::Display* x, ::Window window, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(x, window, XInternAtom(x, name, False), 0, 1 << 20, False, AnyPropertyType, &type, &format,
                           &count, &left, &data) == Success &&
        data && format == 32)
        values.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    if (data) XFree(data);
    return values;
}

TEST(SdlWindow, CarriesTheDesktopEntrysClassAndTheGamesIcon) {
    XServer server;
    if (!server.start()) GTEST_SKIP() << "needs Xvfb";
    setenv("DISPLAY", server.display.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_VIDEO_X11_WMCLASS");
    ::Display* x = XOpenDisplay(server.display.c_str());
    ASSERT_NE(x, nullptr) << server.display;
    draw_test_picture();
    ASSERT_TRUE(open_window()) << SDL_GetError();
    settle();
    const ::Window window = find_top_level(x, "Quarryfall");
    ASSERT_NE(window, 0u);

    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(x, window, &hint));
    EXPECT_STREQ(hint.res_name, "org.quarryfall.Quarryfall");
    EXPECT_STREQ(hint.res_class, "org.quarryfall.Quarryfall");
    XFree(hint.res_name);
    XFree(hint.res_class);

    // _NET_WM_ICON: width, height, then one ARGB pixel a long, row by row.
    const std::vector<unsigned long> icon = cardinal_property(x, window, "_NET_WM_ICON");
    const auto size = static_cast<unsigned long>(WINDOW_ICON_SIZE);
    ASSERT_EQ(icon.size(), 2 + size * size);
    EXPECT_EQ(icon[0], size);
    EXPECT_EQ(icon[1], size);
    for (const std::size_t pixel : {std::size_t{0}, size * size / 2 + size / 2, size * 3 + 20}) {
        const std::uint8_t* rgba = &WINDOW_ICON_RGBA[pixel * 4];
        const unsigned long argb = static_cast<unsigned long>(rgba[3]) << 24 | rgba[0] << 16 | rgba[1] << 8 | rgba[2];
        EXPECT_EQ(icon[2 + pixel] & 0xFFFFFFFFul, argb) << "pixel " << pixel;
    }
    close_window();
    XCloseDisplay(x);
}

// SDL wakes its wait by sending an event to the window over a connection of
// its own; a wake-up that reaches the server after the window has gone (the
// key that quits came in just then) is refused, and the refusal must not end
// the program with a failure. Sent here to a window made and destroyed on
// another connection: without the game's handler Xlib would end the test.
TEST(SdlWindow, AWakeUpRefusedForAWindowThatIsGoneDoesNotEndTheProgram) {
    XServer server;
    if (!server.start()) GTEST_SKIP() << "needs Xvfb";
    setenv("DISPLAY", server.display.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    draw_test_picture();
    ASSERT_TRUE(open_window()) << SDL_GetError();
    ::Display* x = XOpenDisplay(server.display.c_str());
    ASSERT_NE(x, nullptr) << server.display;
    const ::Window gone = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(x, gone);
    XEvent wake_up{};
    wake_up.xclient.type = ClientMessage;
    wake_up.xclient.window = gone;
    wake_up.xclient.format = 32;
    XSendEvent(x, gone, False, NoEventMask, &wake_up);
    XSync(x, False);
    XCloseDisplay(x);
    close_window();
    SUCCEED();
}

// The palette indexes of an 8-bit indexed PNG, row by row; empty when it is
// not one.
std::vector<std::uint8_t> read_indexed_png(const char* path, int& width, int& height) {
    std::vector<std::uint8_t> pixels;
    FILE* in = std::fopen(path, "rb");
    if (!in) return pixels;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, in);
        png_read_info(png, info);
        width = static_cast<int>(png_get_image_width(png, info));
        height = static_cast<int>(png_get_image_height(png, info));
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8) {
            pixels.resize(static_cast<std::size_t>(width) * height);
            for (int y = 0; y < height; ++y)
                png_read_row(png, pixels.data() + static_cast<std::size_t>(y) * width, nullptr);
        }
    } else {
        pixels.clear();
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    return pixels;
}

TEST(SdlWindow, F12SavesThePictureAtFourByThreeWithEveryPixelAFiveBySixBlock) {
    XServer server;
    if (!server.start()) GTEST_SKIP() << "needs Xvfb";
    setenv("DISPLAY", server.display.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    const std::filesystem::path previous = std::filesystem::current_path();
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("quarryfall-f12-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch);
    std::filesystem::current_path(scratch);
    draw_test_picture();
    ASSERT_TRUE(open_window()) << SDL_GetError();
    settle();
    save_screenshot();
    close_window();

    int width = 0, height = 0;
    const std::vector<std::uint8_t> shot = read_indexed_png("quarryfall0001.png", width, height);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(scratch);
    ASSERT_EQ(width, 1600);
    ASSERT_EQ(height, 1200);
    ASSERT_EQ(shot.size(), 1600u * 1200u) << "not an 8-bit indexed picture";
    const auto at = [&](int x, int y) { return shot[static_cast<std::size_t>(y) * 1600 + x]; };
    // The blue block is 32 x 20 picture pixels in the top-left corner.
    EXPECT_EQ(at(0, 0), TOP_LEFT);
    EXPECT_EQ(at(159, 119), TOP_LEFT);
    EXPECT_EQ(at(160, 119), BODY);
    EXPECT_EQ(at(159, 120), BODY);
    EXPECT_EQ(at(1599, 1199), BOTTOM_RIGHT);
    EXPECT_EQ(at(1440, 1080), BOTTOM_RIGHT);
    EXPECT_EQ(at(1439, 1080), BODY);
}

// Saved where an installed game without a desktop's pictures directory puts
// it: ~/Pictures, made for it; the window's title says where for two seconds.
TEST(SdlWindow, F12MakesThePicturesDirectoryAndSaysWhereTheShotWentInTheTitle) {
    XServer server;
    if (!server.start()) GTEST_SKIP() << "needs Xvfb";
    setenv("DISPLAY", server.display.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("quarryfall-f12-home-" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    const std::string previous_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.c_str(), 1);
    platform::the_file_places().screenshot_directory = (home / "Pictures").string();
    ::Display* x = XOpenDisplay(server.display.c_str());
    ASSERT_NE(x, nullptr) << server.display;
    draw_test_picture();
    ASSERT_TRUE(open_window()) << SDL_GetError();
    settle();
    const ::Window window = find_top_level(x, "Quarryfall");
    ASSERT_NE(window, 0u);

    save_screenshot();
    // The name a window manager shows: _NET_WM_NAME, in UTF-8.
    const auto title = [&] {
        XSync(x, False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string text;
        if (XGetWindowProperty(x, window, XInternAtom(x, "_NET_WM_NAME", False), 0, 1024, False,
                               XInternAtom(x, "UTF8_STRING", False), &type, &format, &count, &after,
                               &data) == Success &&
            data)
            text.assign(reinterpret_cast<const char*>(data), count);
        if (data) XFree(data);
        return text;
    };
    settle();
    EXPECT_TRUE(std::filesystem::is_regular_file(home / "Pictures/quarryfall0001.png"));
    EXPECT_EQ(title(), "Quarryfall: screenshot saved as ~/Pictures/quarryfall0001.png");
    const int left = milliseconds_until_title_restored();
    EXPECT_GT(left, 0);
    EXPECT_LE(left, 2000);
    SDL_Delay(static_cast<Uint32>(left) + 10);
    restore_title_when_due();
    EXPECT_EQ(title(), "Quarryfall");
    EXPECT_EQ(milliseconds_until_title_restored(), -1);

    close_window();
    XCloseDisplay(x);
    platform::reset_file_places();
    setenv("HOME", previous_home.c_str(), 1);
    std::filesystem::remove_all(home);
}

// The share of a part of the window's picture in a colour.
double share_of(::Display* x, ::Window window, double from_top, double to_top, unsigned long colour) {
    XSync(x, False);
    XWindowAttributes attributes{};
    XGetWindowAttributes(x, window, &attributes);
    const Box box = letterbox_of(attributes.width, attributes.height);
    XImage* image = XGetImage(x, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return 0;
    int count = 0, all = 0;
    for (int y = box.y + static_cast<int>(box.h * from_top); y < box.y + static_cast<int>(box.h * to_top); ++y)
        for (int px = box.x; px < box.x + box.w; ++px, ++all) count += (XGetPixel(image, px, y) & 0xFFFFFF) == colour;
    XDestroyImage(image);
    return all ? static_cast<double>(count) / all : 0;
}

// The machine's note (the player's files cannot be kept) stands over the top
// of the picture, white letters on black, until the next key, which it takes;
// the picture itself, and a screenshot of it, never hold it.
TEST(SdlWindow, ANoteStandsOverThePictureUntilAKeyWhichItTakes) {
    XServer server;
    if (!server.start()) GTEST_SKIP() << "needs Xvfb";
    setenv("DISPLAY", server.display.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    ::Display* x = XOpenDisplay(server.display.c_str());
    ASSERT_NE(x, nullptr) << server.display;
    put_note(
        "The player's files cannot be kept (/home/nobody/.local: Permission denied): nothing will be "
        "saved. Any key closes this note.");
    draw_test_picture();
    ASSERT_TRUE(open_window()) << SDL_GetError();
    settle();
    const ::Window window = find_top_level(x, "Quarryfall");
    ASSERT_NE(window, 0u);

    EXPECT_TRUE(note_shown());
    EXPECT_GT(share_of(x, window, 0.05, 0.15, BLACK), 0.5) << "the note's box";
    EXPECT_GT(share_of(x, window, 0.05, 0.15, 0xFFFFFF), 0.01) << "its letters";
    EXPECT_EQ(share_of(x, window, 0.4, 0.8, RED), 1.0) << "the picture below it";
    EXPECT_EQ(std::count(platform::video_memory().begin(), platform::video_memory().end(), 0), 0)
        << "video memory holds the picture alone";

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_RETURN;
    key.key.keysym.scancode = SDL_SCANCODE_RETURN;
    SDL_PushEvent(&key);
    settle();
    EXPECT_FALSE(note_shown());
    EXPECT_FALSE(type_ahead_holds_key()) << "the key closed the note and went no further";
    expect_whole_picture(x, window, "after the note");

    // The next key is the game's.
    SDL_PushEvent(&key);
    settle();
    EXPECT_TRUE(type_ahead_holds_key());
    while (type_ahead_holds_key()) read_key_byte();
    close_window();
    XCloseDisplay(x);
}

}  // namespace
