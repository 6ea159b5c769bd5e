// quarryfall-headless: the game on a virtual clock, for tests and tools.
//   quarryfall-headless run SCRIPT
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/headless/headless.h"
#include "shell/program.h"

namespace {

int usage() {
    std::fputs("usage: quarryfall-headless run SCRIPT\n", stderr);
    return 2;
}

int run(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "quarryfall-headless: cannot read %s\n", path);
        return 2;
    }
    std::stringstream text;
    text << file.rdbuf();
    headless::Script script;
    std::string error;
    if (!headless::parse_script(text.str(), script, error)) {
        std::fprintf(stderr, "quarryfall-headless: %s: %s\n", path, error.c_str());
        return 2;
    }
    headless::start_machine(script);
    program_entry();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "run") return run(argv[2]);
    return usage();
}
