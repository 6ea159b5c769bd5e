// Key scripts of the headless machine: read, refused or run to their end.
#include <algorithm>

#include "fuzz/harness.h"
#include "fuzz/in_process.h"
#include "platform/platform.h"

namespace fuzzing {
namespace {

bool is_keyboard_key(const headless::ScriptKey& key) {
    if (key.character == 0) return key.scan != 0;
    return key.scan == 0 && (key.character >= 32 ? key.character <= 126
                                                 : key.character == 8 || key.character == 9 || key.character == 13 ||
                                                       key.character == 27);
}

}  // namespace

std::string check_key_script(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    headless::Script script;
    std::string error;
    if (!headless::parse_script(text, script, error)) {
        if (error.empty()) return "a script was refused without a message";
        return {};
    }
    if (script.start_seconds >= 24 * 60 * 60) return "a start time past midnight was read";
    std::size_t keys = 0;
    for (const headless::ScriptCommand& command : script.commands) {
        if (command.kind != headless::CommandKind::KEY) continue;
        if (!is_keyboard_key(command.key)) return "a key no keyboard gives was read";
        ++keys;
    }

    // Shots would write wherever the script names, and a kill would end the
    // fuzz run; the rest runs as it is, read by a program that takes every
    // key and looks at the clock between.
    std::erase_if(script.commands, [](const headless::ScriptCommand& c) {
        return c.kind == headless::CommandKind::SHOT || c.kind == headless::CommandKind::KILL;
    });
    std::size_t read = 0;
    run_until_script_ends(script, [&] {
        for (;;) {
            if (platform::read_key() != 0) ++read;
            platform::tick_count();
            platform::key_waiting();
        }
    });
    if (read > keys) return "more keys came out than the script holds";
    return {};
}

}  // namespace fuzzing
