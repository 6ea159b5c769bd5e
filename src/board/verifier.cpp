/*
 * Runs recording verdicts in child processes fed through pipes, and also holds the loop those
 * children run. On the server side, verify_recording takes a free Worker from the pool under its
 * mutex and makes sure its process is alive. It then sends the recording as one length-prefixed
 * message and waits for one reply until a deadline; any failure kills that process, and it is
 * started afresh on its next use. On the worker side, run_verdict_worker reads messages from
 * standard input, caps its own CPU time for each, replays the recording and writes the encoded
 * verdict back. encode_verdict and decode_verdict are the two ends of that reply's byte layout and
 * must change together.
 */
#include "board/verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/headless/verdict.h"
#include "platform/little_endian.h"

namespace {

using Clock = std::chrono::steady_clock;

// A message on the pipes: its length in four bytes, then its bytes. A
// recording is never near this long; the server's cap is far below.
constexpr std::uint32_t MAX_MESSAGE_BYTES = 256u << 20;

constexpr std::uint8_t VERDICT_OUTCOME = 0;
constexpr std::uint8_t VERDICT_OUT_OF_TIME = 1;
// Fixed part of an outcome after the tag byte: result, end, score, lines, level, width, height,
// pieces, shapes dealt, cell count; 26 bytes, then the settled cells.
constexpr std::size_t OUTCOME_BYTES = 2 + 4 + 2 + 2 + 2 + 2 + 4 + 4 + 4;
// Off in a sanitized build (CMakeLists.txt).
constexpr bool LIMIT_ADDRESS_SPACE = QF_LIMIT_ADDRESS_SPACE;

// ---- Pipes with a deadline ------------------------------------------------------

bool wait_for(int descriptor, short events, Clock::time_point deadline) {
    // Each poll is capped so the cast to int stays in range even for a far deadline such as the
    // worker's time_point::max; the loop then simply waits again.
    constexpr std::chrono::milliseconds::rep LONGEST_POLL_MS = 60000;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // A deadline already passed, or less than a millisecond away, ends the wait as a failure.
        if (left <= 0) return false;
        pollfd poller{descriptor, events, 0};
        const int ready = poll(&poller, 1, static_cast<int>(std::min(left, LONGEST_POLL_MS)));
        if (ready > 0) return true;
        // A slice that timed out, or a poll interrupted by a signal, goes round again with the
        // time recomputed. Errors and hang-ups count as ready, so the following read or write
        // reports them.
        if (ready < 0 && errno != EINTR) return false;
    }
}

bool write_all(int descriptor, std::span<const std::uint8_t> bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        if (!wait_for(descriptor, POLLOUT, deadline)) return false;
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        // EAGAIN can still come on the server's non-blocking ends after poll said ready; a short
        // write just advances the span.
        if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (written <= 0) return false;
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

bool read_all(int descriptor, std::span<std::uint8_t> bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        if (!wait_for(descriptor, POLLIN, deadline)) return false;
        const ssize_t count = read(descriptor, bytes.data(), bytes.size());
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // A count of 0 is end of file: the other side closed its end. This is how the worker's
        // loop learns that the server has gone.
        if (count <= 0) return false;
        bytes = bytes.subspan(static_cast<std::size_t>(count));
    }
    return true;
}

bool send_message(int descriptor, std::span<const std::uint8_t> message, Clock::time_point deadline) {
    std::array<std::uint8_t, 4> length{};
    // A 300-byte recording is preceded by 2C 01 00 00.
    platform::put_le32(length, 0, static_cast<std::uint32_t>(message.size()));
    return write_all(descriptor, length, deadline) && write_all(descriptor, message, deadline);
}

std::optional<std::vector<std::uint8_t>> receive_message(int descriptor, Clock::time_point deadline) {
    std::array<std::uint8_t, 4> length{};
    if (!read_all(descriptor, length, deadline)) return std::nullopt;
    const std::uint32_t size = platform::get_le32(length, 0);
    // An oversized length is refused before anything is allocated for it.
    if (size > MAX_MESSAGE_BYTES) return std::nullopt;
    std::vector<std::uint8_t> message(size);
    if (!read_all(descriptor, message, deadline)) return std::nullopt;
    return message;
}

// ---- The workers --------------------------------------------------------------------

void close_descriptor(int& descriptor) {
    // Setting -1 makes a second call for the same descriptor close nothing.
    if (descriptor >= 0) close(descriptor);
    descriptor = -1;
}

// Killed at once and waited for: a worker that failed is never trusted again.
void end_worker(Worker& worker) {
    close_descriptor(worker.to_worker);
    close_descriptor(worker.from_worker);
    if (worker.pid > 0) {
        kill(worker.pid, SIGKILL);
        // Reaping right after SIGKILL leaves no zombie, and the pid is forgotten before it could
        // be reused.
        waitpid(worker.pid, nullptr, 0);
    }
    worker.pid = -1;
}

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void become_worker(const VerifierConfig& config, int from_server, int to_server,
                                const char* const* arguments) {
    // A worker never outlives the server, even one killed with SIGKILL.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // dup2 does not carry O_CLOEXEC to the new descriptors, so standard input and output survive
    // the exec while the original pipe ends close.
    dup2(from_server, STDIN_FILENO);
    dup2(to_server, STDOUT_FILENO);
    const rlimit memory{config.memory_bytes, config.memory_bytes};
    if (LIMIT_ADDRESS_SPACE) setrlimit(RLIMIT_AS, &memory);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    execv(config.program.c_str(), const_cast<char* const*>(arguments));
    // Exit status 127 when the exec fails; _exit skips the parent's exit handlers and stdio
    // buffers. The server then reads end of file and counts a failure.
    _exit(127);
}

bool start_worker(const VerifierConfig& config, Worker& worker) {
    int to_worker[2], from_worker[2];
    // O_CLOEXEC keeps workers forked later from holding these ends open past their own exec, which
    // would hide a dead worker's end of file.
    if (pipe2(to_worker, O_CLOEXEC) != 0) return false;
    if (pipe2(from_worker, O_CLOEXEC) != 0) {
        close(to_worker[0]);
        close(to_worker[1]);
        return false;
    }
    const std::string cpu = std::to_string(config.cpu_seconds);
    // The child runs as "PROGRAM worker --cpu-seconds N".
    const char* const arguments[] = {config.program.c_str(), "worker", "--cpu-seconds", cpu.c_str(), nullptr};
    const pid_t pid = fork();
    if (pid == 0) become_worker(config, to_worker[0], from_worker[1], arguments);
    // The parent drops the child's ends; if it kept the write end of from_worker, a worker's death
    // would never show as end of file.
    close(to_worker[0]);
    close(from_worker[1]);
    worker = Worker{pid, to_worker[1], from_worker[0], false};
    if (pid < 0) {
        // Only the two parent ends are open here, and with pid negative, end_worker sends no
        // signal.
        end_worker(worker);
        return false;
    }
    // The server's ends never block: every wait on them has a deadline.
    fcntl(worker.to_worker, F_SETFL, O_NONBLOCK);
    fcntl(worker.from_worker, F_SETFL, O_NONBLOCK);
    return true;
}

// A worker ready for a recording: started again if it is not running.
bool ready_worker(const VerifierConfig& config, Worker& worker) {
    // waitpid with WNOHANG returns 0 only while the child still runs; a returned pid means it has
    // exited and was just reaped.
    if (worker.pid > 0 && waitpid(worker.pid, nullptr, WNOHANG) == 0) return true;
    // Clearing the pid keeps end_worker from killing or waiting for a process that is already
    // gone.
    if (worker.pid > 0) worker.pid = -1;  // it died and has been waited for
    end_worker(worker);
    return start_worker(config, worker);
}

// A free worker, taken; nothing when none came free in time.
Worker* take_worker(VerifierPool& pool) {
    std::unique_lock lock(pool.mutex);
    // The deadline is fixed once, so wake-ups that find every worker busy do not lengthen the
    // wait.
    const auto deadline = Clock::now() + pool.config.queue_time;
    for (;;) {
        for (Worker& worker : pool.workers)
            if (!worker.busy) {
                worker.busy = true;
                return &worker;
            }
        if (pool.freed.wait_until(lock, deadline) == std::cv_status::timeout) return nullptr;
    }
}

void give_back_worker(VerifierPool& pool, Worker& worker) {
    {
        const std::lock_guard lock(pool.mutex);
        // busy is cleared under the mutex; the notify comes after unlocking and wakes one waiter
        // in take_worker.
        worker.busy = false;
    }
    pool.freed.notify_one();
}

// The recording through one worker, which a failure ends.
std::optional<Verification> ask_worker(const VerifierConfig& config, Worker& worker,
                                       std::span<const std::uint8_t> recording) {
    // One deadline covers both sending the recording and receiving the reply.
    const auto deadline = Clock::now() + config.wall_time;
    std::optional<Verification> answer;
    if (send_message(worker.to_worker, recording, deadline))
        if (const std::optional<std::vector<std::uint8_t>> reply = receive_message(worker.from_worker, deadline))
            answer = decode_verdict(*reply);
    // Ending the worker on any failure means a half-written or half-read message never carries
    // over to the next recording.
    if (!answer) end_worker(worker);
    return answer;
}

bool timed_out(Clock::time_point started, const VerifierConfig& config) {
    // Time is measured from the first attempt, not from the current one.
    return Clock::now() - started >= config.wall_time;
}

// ---- The verdict as the pipe carries it ----------------------------------------------

void set_verdict_cpu_limit(unsigned cpu_seconds) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // tv_sec drops the fraction, so the added second makes sure the verdict gets at least
    // cpu_seconds. With 37 s used and 10 allowed, the soft limit becomes 48.
    const auto used = static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec);
    // SIGXCPU ends the worker once this verdict has had its seconds; the
    // hard limit stays open so that the next verdict can have its own.
    const rlimit cpu{used + cpu_seconds + 1, RLIM_INFINITY};
    setrlimit(RLIMIT_CPU, &cpu);
}

}  // namespace

std::vector<std::uint8_t> encode_verdict(const std::optional<PlaybackOutcome>& verdict, std::uint32_t shapes_dealt) {
    // Out of time is the single byte 1.
    if (!verdict) return {VERDICT_OUT_OF_TIME};
    // With a 10 by 20 field, the reply is 1 + 26 + 200 = 227 bytes.
    std::vector<std::uint8_t> bytes(1 + OUTCOME_BYTES + verdict->settled.size());
    bytes[0] = VERDICT_OUTCOME;
    bytes[1] = static_cast<std::uint8_t>(verdict->result);
    bytes[2] = static_cast<std::uint8_t>(verdict->ended_by);
    platform::put_le32(bytes, 3, verdict->score);
    platform::put_le16(bytes, 7, static_cast<std::uint16_t>(verdict->lines_cleared));
    platform::put_le16(bytes, 9, static_cast<std::uint16_t>(verdict->level));
    platform::put_le16(bytes, 11, static_cast<std::uint16_t>(verdict->field_width));
    platform::put_le16(bytes, 13, static_cast<std::uint16_t>(verdict->field_height));
    platform::put_le32(bytes, 15, static_cast<std::uint32_t>(verdict->pieces));
    platform::put_le32(bytes, 19, shapes_dealt);
    platform::put_le32(bytes, 23, static_cast<std::uint32_t>(verdict->settled.size()));
    std::copy(verdict->settled.begin(), verdict->settled.end(), bytes.begin() + 1 + OUTCOME_BYTES);
    return bytes;
}

std::optional<Verification> decode_verdict(std::span<const std::uint8_t> bytes) {
    // Out of time decodes to a VERDICT with no outcome and shapes_dealt 0.
    if (bytes.size() == 1 && bytes[0] == VERDICT_OUT_OF_TIME) return Verification{VerifyStatus::VERDICT, std::nullopt};
    // An unknown tag or a reply too short for the fixed part is refused.
    if (bytes.size() < 1 + OUTCOME_BYTES || bytes[0] != VERDICT_OUTCOME) return std::nullopt;
    PlaybackOutcome outcome;
    outcome.result = static_cast<PlaybackResult>(bytes[1]);
    outcome.ended_by = static_cast<PlaybackEnd>(bytes[2]);
    outcome.score = platform::get_le32(bytes, 3);
    outcome.lines_cleared = static_cast<std::int16_t>(platform::get_le16(bytes, 7));
    outcome.level = static_cast<std::int16_t>(platform::get_le16(bytes, 9));
    outcome.field_width = static_cast<std::int16_t>(platform::get_le16(bytes, 11));
    outcome.field_height = static_cast<std::int16_t>(platform::get_le16(bytes, 13));
    outcome.pieces = static_cast<int>(platform::get_le32(bytes, 15));
    const std::uint32_t shapes_dealt = platform::get_le32(bytes, 19);
    const std::uint32_t cells = platform::get_le32(bytes, 23);
    // The total must match the cell count exactly; 200 cells need 227 bytes, and any other size is
    // refused.
    if (bytes.size() != 1 + OUTCOME_BYTES + cells) return std::nullopt;
    outcome.settled.assign(bytes.begin() + 1 + OUTCOME_BYTES, bytes.end());
    return Verification{VerifyStatus::VERDICT, outcome, shapes_dealt};
}

std::unique_ptr<VerifierPool> start_verifier(const VerifierConfig& config) {
    auto pool = std::make_unique<VerifierPool>();
    pool->config = config;
    // There is at least one worker even when config.workers is zero or negative. A worker that
    // fails to start is left with pid -1, which ready_worker later treats as not running.
    pool->workers.resize(static_cast<std::size_t>(std::max(config.workers, 1)));
    for (Worker& worker : pool->workers) start_worker(config, worker);
    return pool;
}

void stop_verifier(VerifierPool& pool) {
    // The mutex is held throughout, so a caller waiting in take_worker stays blocked until every
    // worker is stopped.
    const std::lock_guard lock(pool.mutex);
    for (Worker& worker : pool.workers) {
        // The end of its input ends a worker; one that lingers is killed.
        close_descriptor(worker.to_worker);
        // Up to 50 checks 10 ms apart, about half a second per worker, before end_worker kills it.
        for (int tries = 0; worker.pid > 0 && tries < 50; ++tries) {
            if (waitpid(worker.pid, nullptr, WNOHANG) == worker.pid)
                worker.pid = -1;
            else
                usleep(10000);
        }
        end_worker(worker);
    }
}

Verification verify_recording(VerifierPool& pool, std::span<const std::uint8_t> recording) {
    Worker* worker = take_worker(pool);
    if (!worker) return {VerifyStatus::UNAVAILABLE, std::nullopt};
    // UNAVAILABLE stays when the first ready_worker cannot start a process.
    Verification verification{VerifyStatus::UNAVAILABLE, std::nullopt};
    // A worker that died while idle is started again, and only this
    // recording's own worker failing refuses it.
    // A worker killed from outside just before may still look alive: the
    // recording goes once more to a fresh worker, unless its time is up.
    // One that crashes workers crashes that one too.
    const auto started = Clock::now();
    // There are at most two attempts, and the loop also stops as soon as no process can be
    // started.
    for (int attempt = 0; attempt < 2 && ready_worker(pool.config, *worker); ++attempt) {
        if (const std::optional<Verification> answer = ask_worker(pool.config, *worker, recording)) {
            verification = *answer;
            break;
        }
        // If the retry's worker cannot be started, FAILED is what stays.
        verification = {VerifyStatus::FAILED, std::nullopt};
        // A worker killed from outside fails fast and gets a retry, while a hang uses up the whole
        // wall_time and gets none.
        if (timed_out(started, pool.config)) break;
    }
    // Every path gives the slot back; a failed worker is restarted by the next ready_worker.
    give_back_worker(pool, *worker);
    return verification;
}

std::vector<pid_t> worker_pids(VerifierPool& pool) {
    const std::lock_guard lock(pool.mutex);
    std::vector<pid_t> pids;
    // Workers that are not running show -1.
    for (const Worker& worker : pool.workers) pids.push_back(worker.pid);
    return pids;
}

int run_verdict_worker(unsigned cpu_seconds) {
    const auto no_deadline = Clock::time_point::max();
    for (;;) {
        const std::optional<std::vector<std::uint8_t>> recording = receive_message(STDIN_FILENO, no_deadline);
        // End of standard input, a read error or an oversized length all end the loop with status
        // 0.
        if (!recording) return 0;
        // The CPU limit is reset before each recording, counted from the time already used.
        set_verdict_cpu_limit(cpu_seconds);
        std::uint32_t shapes_dealt = 0;
        const std::optional<PlaybackOutcome> verdict =
            recording_verdict(*recording, ReplayMode::VERDICT, &shapes_dealt);
        const std::vector<std::uint8_t> reply = encode_verdict(verdict, shapes_dealt);
        // Exit status 1 when the reply cannot be written.
        if (!send_message(STDOUT_FILENO, reply, no_deadline)) return 1;
    }
}
