// libFuzzer target: a post to the board, answered in this process by a
// board on an SQLite file of the scratch directory. The input is the query,
// a line end, the player's key, a line end, and the recording. Whatever it
// holds, the answer is one a client can act on, its body JSON, and a run
// that counts carries its verdict's numbers and nothing of the input's.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "board/api.h"
#include "fuzz/harness.h"
#include "platform/headless/verdict.h"

namespace {

Board& the_board() {
    static Board board;
    static const bool made = [] {
        board.store = open_sqlite_store("board.sqlite");
        board.verify = [](std::span<const std::uint8_t> recording) {
            Verification verification;
            verification.status = VerifyStatus::VERDICT;
            verification.verdict = recording_verdict(recording, ReplayMode::VERDICT, &verification.shapes_dealt);
            return verification;
        };
        board.seconds_now = [] { return std::int64_t{1'800'000'000}; };
        board.steady_now = [] { return 0.0; };
        board.uploads.limit = {1e9, 1e9};
        board.config.max_recording_bytes = 1 << 16;
        return true;
    }();
    (void)made;
    return board;
}

// The input cut at its first two line ends.
HttpRequest request_of(std::span<const std::uint8_t> data) {
    HttpRequest request;
    request.method = "POST";
    request.raw_path = "/api/runs";
    request.client = "192.0.2.1";
    std::string* field = &request.raw_query;
    std::size_t at = 0;
    for (; at < data.size() && field != nullptr; ++at) {
        if (data[at] == '\n')
            field = field == &request.raw_query ? &request.player_key : nullptr;
        else
            *field += static_cast<char>(data[at]);
    }
    request.body.assign(data.begin() + static_cast<std::ptrdiff_t>(at), data.end());
    return request;
}

std::string check_answer(const HttpRequest& request, const HttpResponse& response) {
    static const std::set<int> STATUSES = {200, 201, 400, 403, 413, 422, 429, 503};
    if (!STATUSES.contains(response.status)) return "an answer of " + std::to_string(response.status);
    const nlohmann::json body = nlohmann::json::parse(response.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return "an answer that is no JSON object: " + response.body;
    if (response.status != 201) return {};
    const std::optional<PlaybackOutcome> verdict = recording_verdict(request.body);
    if (!verdict || body["score"] != verdict->score || body["lines"] != verdict->lines_cleared ||
        body["level"] != verdict->level || body["pieces"] != verdict->pieces)
        return "a run whose numbers are not its verdict's: " + response.body;
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzing::enter_scratch_directory(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const HttpRequest request = request_of({data, size});
    fuzzing::stop_on_problem(check_answer(request, answer_request(the_board(), request)));
    return 0;
}
