// Reading a key script.
#include <cctype>
#include <charconv>
#include <string>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace headless {
namespace {

// The cast to unsigned char is needed because std::isspace on a negative char is undefined. An
// all-blank view trims to empty.
std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Accepts only an unsigned decimal that fills the whole view. An empty view, a sign, a leading
// blank, trailing text such as "12x", or a value above 4294967295 all fail.
bool parse_number(std::string_view text, std::uint32_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

// Space counts as printable; tab and other control bytes do not.
bool is_printable(char c) { return c >= 32 && c <= 126; }

bool parse_key(std::string_view name, ScriptKey& key) {
    const std::optional<ScriptKey> found = platform::bios_key_for_script_name(name);
    if (found) key = *found;
    return found.has_value();
}

bool parse_time(std::string_view text, std::uint32_t& seconds) {
    std::uint32_t h = 0, m = 0, s = 0;
    if (text.size() != 8 || text[2] != ':' || text[5] != ':' || !parse_number(text.substr(0, 2), h) ||
        !parse_number(text.substr(3, 2), m) || !parse_number(text.substr(6, 2), s) || h > 23 || m > 59 || s > 59)
        return false;
    // Each part is two characters at a fixed place: "07:30:05" gives 7*3600 + 30*60 + 5 = 27005
    // seconds, while "7:30:05" fails on its length.
    seconds = h * 3600 + m * 60 + s;
    return true;
}

// One line; false with a message when it is not a command.
bool parse_line(std::string_view line, Script& script, std::string& message) {
    // Only a space ends the verb, so a tab after it makes the whole line one unknown verb. rest
    // stays untrimmed for type; the other commands use the trimmed argument.
    const std::size_t space = line.find(' ');
    const std::string_view verb = line.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
    const std::string_view argument = trim(rest);
    ScriptCommand command;
    if (verb == "wait") {
        command.kind = CommandKind::WAIT;
        if (!parse_number(argument, command.count)) return message = "wait needs a number of ticks", false;
    } else if (verb == "key") {
        command.kind = CommandKind::KEY;
        // "key  " with a space as its argument types a space.
        const std::string_view name = argument.empty() && rest == " " ? rest : argument;
        if (!parse_key(name, command.key)) return message = "unknown key '" + std::string(name) + "'", false;
    } else if (verb == "type") {
        // Every character after the first space is typed, blanks included: "type  hi" types a
        // space, h and i. A bare "type" adds nothing.
        for (const char c : rest) {
            if (!is_printable(c)) return message = "type takes printable characters only", false;
            script.commands.push_back({CommandKind::KEY, 0, {static_cast<std::uint8_t>(c), 0}, {}});
        }
        return true;
    } else if (verb == "shot") {
        command.kind = CommandKind::SHOT;
        // A bare "4:3" sets the flag but leaves an empty name, which fails below. "4:3x.png" is an
        // ordinary file name.
        command.four_by_three = argument == "4:3" || argument.starts_with("4:3 ");
        command.file = std::string(command.four_by_three ? trim(argument.substr(3)) : argument);
        if (command.file.empty()) return message = "shot needs a file name", false;
    } else if (verb == "break" && argument.empty()) {
        command.kind = CommandKind::BREAK;
    } else if (verb == "kill" && argument.empty()) {
        command.kind = CommandKind::KILL;
    } else if (verb == "time") {
        // Keys from a type line count as commands too. Several time lines before any command are
        // accepted, and the last one wins.
        if (!script.commands.empty()) return message = "time must come before the first command", false;
        if (!parse_time(argument, script.start_seconds)) return message = "time needs HH:MM:SS", false;
        return true;
    } else if (verb == "fail" && argument == "alloc") {
        command.kind = CommandKind::FAIL_ALLOC;
    } else if (verb == "fail" && argument.starts_with("write ")) {
        command.kind = CommandKind::FAIL_WRITE;
        // Skips the six characters of "write " and trims, so extra blanks before the number are
        // accepted.
        if (!parse_number(trim(argument.substr(6)), command.count))
            return message = "fail write needs a number of bytes", false;
    } else {
        return message = "unknown command '" + std::string(verb) + "'", false;
    }
    script.commands.push_back(std::move(command));
    return true;
}

// A '#' starts a comment, except where it is the character a key or type
// command gives.
std::string_view strip_comment(std::string_view line) {
    // Runs after leading blanks are removed, so indented type lines keep their '#'. A key line is
    // spared only when its whole argument is '#'.
    if (line.starts_with("type ")) return line;
    if (line.starts_with("key ") && trim(line.substr(4)) == "#") return line;
    return line.substr(0, line.find('#'));
}

}  // namespace

bool parse_script(std::string_view text, Script& script, std::string& error) {
    // On failure the script keeps the commands from lines before the bad one.
    script = Script{};
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Blank and comment lines are counted as well, so the number in a message is the file's
        // own line number.
        ++number;
        // Lets files with CRLF line endings parse.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Leading blanks go; trailing ones may be what "type" types.
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        line = strip_comment(line);
        if (trim(line).empty()) continue;
        std::string message;
        if (!parse_line(line, script, message)) {
            error = "line " + std::to_string(number) + ": " + message;
            return false;
        }
    }
    return true;
}

}  // namespace headless
