// Posting a recording to a board from the desktop, as the page does from
// the browser: the bytes, the name, and the player's key, which is made
// once and kept in a file only its owner reads.
#pragma once

#include <string>

struct SubmitRequest {
    std::string file;
    std::string name;
    std::string server;  // http://... or https://...
    std::string key_file;
};

struct SubmitResult {
    bool posted = false;  // the board holds the run (201 or 200)
    std::string message;  // what to tell the player, ending in a line end
};

// A file of the board's in the player's directory (~/.local/share/
// quarryfall), which is made if need be; the bare name where there is none.
[[nodiscard]] std::string file_in_players_directory(const std::string& name);

// The player's key file: board-key in the player's directory.
[[nodiscard]] std::string default_key_file();

[[nodiscard]] SubmitResult submit_recording(const SubmitRequest& request);
