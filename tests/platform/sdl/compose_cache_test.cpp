// Where Xlib keeps the compiled Compose table for the game: a directory of
// ours in the player's cache directory, unless Xlib has a cache of its own,
// the player names one, or the game runs as root, for whom Xlib keeps none.
#include <gtest/gtest.h>

#include "backend.h"

namespace {

using platform::sdl::ComposeCacheFacts;

TEST(ComposeCache, OursOnlyWhereXlibHasNone) {
    struct Case {
        const char* what;
        ComposeCacheFacts facts;
        std::string directory;
    };
    // The facts: root, XCOMPOSECACHE set, Xlib's own cache, XDG_CACHE_HOME, HOME.
    const Case cases[] = {
        {"a player's cache directory", {false, false, false, "/c", "/h"}, "/c/quarryfall"},
        {"the default cache directory", {false, false, false, "", "/h"}, "/h/.cache/quarryfall"},
        {"a relative XDG_CACHE_HOME is ignored", {false, false, false, "c", "/h"}, "/h/.cache/quarryfall"},
        {"no home at all", {false, false, false, "", ""}, ""},
        {"the administrator", {true, false, false, "", "/root"}, ""},
        {"a cache the player named", {false, true, false, "", "/h"}, ""},
        {"Xlib's own cache", {false, false, true, "", "/h"}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::sdl::compose_cache_directory(c.facts), c.directory) << c.what;
}

}  // namespace
