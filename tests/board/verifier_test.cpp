// Verdicts through the worker processes are the verdicts of this process:
// every recording of the corpus crosses the pipes and comes back the same.
#include "board/verifier.h"

#include <gtest/gtest.h>

#include "board_support.h"

namespace {

using namespace board_test;

TEST(Verifier, WorkersGiveTheVerdictsOfTheCorpus) {
    VerifierConfig config;
    config.program = QF_BOARD_EXE;
    config.workers = 2;
    const std::unique_ptr<VerifierPool> pool = start_verifier(config);
    for (const auto& entry : fs::directory_iterator(QF_REPLAY_CORPUS)) {
        if (entry.path().extension() != ".qfr") continue;
        const std::vector<std::uint8_t> recording = corpus_recording(entry.path().stem().string());
        const Verification verification = verify_recording(*pool, recording);
        ASSERT_EQ(verification.status, VerifyStatus::VERDICT) << entry.path();
        std::uint32_t shapes_dealt = 0;
        EXPECT_EQ(verification.verdict, recording_verdict(recording, ReplayMode::VERDICT, &shapes_dealt))
            << entry.path();
        EXPECT_EQ(verification.shapes_dealt, shapes_dealt) << entry.path();
    }
    stop_verifier(*pool);
    for (const pid_t pid : worker_pids(*pool)) EXPECT_EQ(pid, -1) << "every worker ended";
}

}  // namespace
