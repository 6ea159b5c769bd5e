// The window's pixels in memory the X server reads itself (MIT-SHM). SDL's
// own window surface does the same, but waits for the server's answer after
// every picture it hands over; that answer woke the game a second time at
// every colour step of the menu. Here a picture is handed over with one
// request and nothing is awaited. The next picture is drawn into the same
// memory, which is safe: it only changes pixels that the next request hands
// over again, so a server that reads late shows the newer picture there a
// moment early, never a wrong one.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <string_view>

#include "backend.h"

namespace platform::sdl {
namespace {

struct Shared {
    bool unavailable = false;  // not an X server, or one that shares no memory with us
    ::Display* display = nullptr;
    ::Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
};

Shared& the_shared_pixels() {
    static Shared the_shared;
    return the_shared;
}

bool attach_failed = false;

int note_attach_error(::Display*, XErrorEvent*) {
    attach_failed = true;
    return 0;
}

// A display reached through a local socket (":0", "unix:0"). Through a
// network or an ssh tunnel ("localhost:10.0") the server may stand on another
// machine, where our segment's number names some other memory or none.
bool display_is_local(::Display* display) {
    const std::string_view name = DisplayString(display);
    return name.starts_with(':') || name.starts_with("unix:");
}

// The window's visual, if it takes our pixels as they are: 32 bits, red,
// green and blue in the low three bytes.
bool find_window(Shared& s, SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    s.display = info.info.x11.display;
    s.window = info.info.x11.window;
    if (!display_is_local(s.display) || !XShmQueryExtension(s.display)) return false;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(s.display, s.window, &attributes)) return false;
    const Visual* visual = attributes.visual;
    if (visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) return false;
    s.visual = attributes.visual;
    s.depth = attributes.depth;
    s.gc = XCreateGC(s.display, s.window, 0, nullptr);
    return true;
}

void free_image(Shared& s) {
    if (!s.image) return;
    XShmDetach(s.display, &s.segment);
    XSync(s.display, False);
    s.image->data = nullptr;  // not XDestroyImage's to free
    XDestroyImage(s.image);
    shmdt(s.segment.shmaddr);
    s.image = nullptr;
    s.segment = XShmSegmentInfo{};
}

// A shared image of the size, or none when the server cannot share memory
// with us (a display on another machine).
bool make_image(Shared& s, int width, int height) {
    s.image = XShmCreateImage(s.display, s.visual, static_cast<unsigned>(s.depth), ZPixmap, nullptr, &s.segment,
                              static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!s.image) return false;
    if (s.image->bits_per_pixel != 32 || s.image->byte_order != LSBFirst) {
        XDestroyImage(s.image);
        s.image = nullptr;
        return false;
    }
    const auto bytes = static_cast<std::size_t>(s.image->bytes_per_line) * static_cast<std::size_t>(height);
    s.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void* memory = s.segment.shmid < 0 ? nullptr : shmat(s.segment.shmid, nullptr, 0);
    if (!memory || memory == reinterpret_cast<void*>(-1)) {
        if (s.segment.shmid >= 0) shmctl(s.segment.shmid, IPC_RMID, nullptr);
        XDestroyImage(s.image);
        s.image = nullptr;
        return false;
    }
    s.segment.shmaddr = s.image->data = static_cast<char*>(memory);
    s.segment.readOnly = False;
    // A server on another machine refuses the attachment, and says so only
    // in an error event.
    XSync(s.display, False);
    attach_failed = false;
    const auto previous = XSetErrorHandler(note_attach_error);
    XShmAttach(s.display, &s.segment);
    XSync(s.display, False);
    XSetErrorHandler(previous);
    // Gone once both sides let go of it, even if the game is killed.
    shmctl(s.segment.shmid, IPC_RMID, nullptr);
    if (!attach_failed) return true;
    s.image->data = nullptr;
    XDestroyImage(s.image);
    shmdt(memory);
    s.image = nullptr;
    return false;
}

}  // namespace

std::optional<SharedPixels> shared_pixels(SDL_Window* window, int width, int height) {
    Shared& s = the_shared_pixels();
    if (s.unavailable || width <= 0 || height <= 0) return std::nullopt;
    if (!s.gc && !find_window(s, window)) {
        s.unavailable = true;
        return std::nullopt;
    }
    if (s.image && (s.image->width != width || s.image->height != height)) free_image(s);
    const bool fresh = !s.image;
    if (fresh && !make_image(s, width, height)) {
        s.unavailable = true;
        return std::nullopt;
    }
    return SharedPixels{reinterpret_cast<std::uint32_t*>(s.image->data), width, height, s.image->bytes_per_line / 4,
                        fresh};
}

void show_shared_pixels(const SDL_Rect& part) {
    Shared& s = the_shared_pixels();
    if (!s.image || part.w <= 0 || part.h <= 0) return;
    XShmPutImage(s.display, s.window, s.gc, s.image, part.x, part.y, part.x, part.y, static_cast<unsigned>(part.w),
                 static_cast<unsigned>(part.h), False);
    XFlush(s.display);
}

bool window_pixels_shared() { return the_shared_pixels().image != nullptr; }

void drop_shared_pixels() {
    Shared& s = the_shared_pixels();
    free_image(s);
    if (s.gc) XFreeGC(s.display, s.gc);
    s = Shared{};
}

}  // namespace platform::sdl
