// Verdicts in worker processes, one a core, so that a recording that
// crashes, hangs or blows up the replay costs its own upload and nothing
// else. Each worker is this program run as `quarryfall-board worker`,
// limited in CPU time a verdict and in memory; one that dies or runs past
// its time is killed and started again. Workers live as long as the pool:
// no process is started for an upload.
#pragma once

#include <sys/types.h>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "replay/playback.h"

struct VerifierConfig {
    std::string program;  // this program, run as "PROGRAM worker"
    int workers = 2;
    unsigned cpu_seconds = 10;                    // a verdict's CPU time
    std::uint64_t memory_bytes = 512ull << 20;    // a worker's address space
    std::chrono::milliseconds wall_time{20000};   // a verdict's time before its worker is killed
    std::chrono::milliseconds queue_time{30000};  // the wait for a free worker
};

enum class VerifyStatus {
    VERDICT,      // the replay finished: `verdict` holds it, or is empty when it outlasted its clock
    FAILED,       // the worker crashed, ran out of time or memory: the recording is refused
    UNAVAILABLE,  // no worker was free in time, or none could be started
};

struct Verification {
    VerifyStatus status = VerifyStatus::FAILED;
    std::optional<PlaybackOutcome> verdict;
    std::uint32_t shapes_dealt = 0;  // PlaybackOptions::shapes_dealt
};

struct Worker {
    pid_t pid = -1;
    int to_worker = -1;
    int from_worker = -1;
    bool busy = false;
};

struct VerifierPool {
    VerifierConfig config;
    std::mutex mutex;
    std::condition_variable freed;
    std::vector<Worker> workers;
};

// The pool with its workers started; the workers that fail to start are
// started again when needed.
[[nodiscard]] std::unique_ptr<VerifierPool> start_verifier(const VerifierConfig& config);
// Every worker stopped and waited for.
void stop_verifier(VerifierPool& pool);

// The verdict of a recording, from a free worker.
[[nodiscard]] Verification verify_recording(VerifierPool& pool, std::span<const std::uint8_t> recording);

// The process ids of the workers (for the tests, which kill them).
[[nodiscard]] std::vector<pid_t> worker_pids(VerifierPool& pool);

// ---- The worker's side ------------------------------------------------------------

// The loop of `quarryfall-board worker`: a recording read from standard
// input, its verdict written to standard output, until standard input ends.
// Returns the exit status.
int run_verdict_worker(unsigned cpu_seconds);

// The verdict as the pipe carries it.
[[nodiscard]] std::vector<std::uint8_t> encode_verdict(const std::optional<PlaybackOutcome>& verdict,
                                                       std::uint32_t shapes_dealt);
[[nodiscard]] std::optional<Verification> decode_verdict(std::span<const std::uint8_t> bytes);
