// Xlib's Compose table, kept compiled. SDL's video opens an input method so
// that keys typed through dead keys and Compose arrive as the characters
// they make; Xlib's own input method reads the locale's Compose table for it
// at every start (512 KB of text for UTF-8, about 6 ms here, 10 with other
// work on the machine) unless it finds the table compiled in a cache
// directory, which it maps in a fraction of a millisecond. The directories
// it looks in (/var/cache/libx11/compose, ~/.compose-cache) exist on few
// machines, so unless one does, or the player names one (XCOMPOSECACHE),
// Xlib is given a directory of ours in the player's cache directory:
// $XDG_CACHE_HOME/quarryfall (by default ~/.cache/quarryfall). Xlib writes
// the table there at the first start and writes it again a day later; the
// keys typed are the same either way. Xlib keeps no cache for the
// administrator, so neither do we.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "backend.h"

namespace platform::sdl {
namespace {

bool is_directory(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::string compose_cache_directory(const ComposeCacheFacts& facts) {
    if (facts.administrator || facts.named_cache || facts.xlib_has_a_cache) return "";
    if (!facts.cache_home.empty() && facts.cache_home.front() == '/') return facts.cache_home + "/quarryfall";
    if (!facts.home.empty() && facts.home.front() == '/') return facts.home + "/.cache/quarryfall";
    return "";
}

void keep_compose_table_compiled() {
    const std::string home = variable("HOME");
    const ComposeCacheFacts facts{
        geteuid() == 0,
        std::getenv("XCOMPOSECACHE") != nullptr,
        is_directory("/var/cache/libx11/compose") || (!home.empty() && is_directory(home + "/.compose-cache")),
        variable("XDG_CACHE_HOME"),
        home,
    };
    const std::string directory = compose_cache_directory(facts);
    if (directory.empty()) return;
    // Made private, as Xlib wants a directory no one else can write.
    mkdir(directory.substr(0, directory.rfind('/')).c_str(), 0700);
    mkdir(directory.c_str(), 0700);
    if (is_directory(directory)) setenv("XCOMPOSECACHE", directory.c_str(), 1);
}

}  // namespace platform::sdl
