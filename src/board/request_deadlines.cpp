/*
 * Shuts down each watched socket once its deadline passes, from one sweeper thread. set_deadline
 * and forget_connection change the map of connections under the watch's mutex, and the sweeper
 * works out the earliest deadline again on every wake, so an early or spurious wake only costs one
 * pass over the map. stop_deadline_watch sets stopping under the lock before it notifies, so the
 * sweeper cannot miss it between its check and its wait.
 */
#include "board/request_deadlines.h"

#include <sys/socket.h>

#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;

void sweep(DeadlineWatch& watch) {
    std::unique_lock lock(watch.mutex);
    while (!watch.stopping) {
        auto earliest = Clock::time_point::max();
        for (const auto& [connection, watched] : watch.connections) earliest = std::min(earliest, watched.deadline);
        // Published so that set_deadline wakes the sweeper only for a deadline earlier than this
        // one; a later one is picked up on the next pass.
        watch.sleeping_until = earliest;
        if (earliest == Clock::time_point::max())
            watch.changed.wait(lock);
        else
            watch.changed.wait_until(lock, earliest);
        const auto now = Clock::now();
        // Shut down, not closed: the library closes the descriptor itself,
        // and tells forget_connection before it does, under this lock.
        std::erase_if(watch.connections, [now](const auto& entry) {
            if (entry.second.deadline > now) return false;
            shutdown(entry.second.descriptor, SHUT_RDWR);
            return true;
        });
    }
}

}  // namespace

void start_deadline_watch(DeadlineWatch& watch) { watch.sweeper = std::thread(sweep, std::ref(watch)); }

void stop_deadline_watch(DeadlineWatch& watch) {
    {
        const std::lock_guard lock(watch.mutex);
        watch.stopping = true;
    }
    watch.changed.notify_all();
    if (watch.sweeper.joinable()) watch.sweeper.join();
}

void set_deadline(DeadlineWatch& watch, const void* connection, int descriptor, Clock::time_point deadline) {
    bool sooner = false;
    {
        const std::lock_guard lock(watch.mutex);
        watch.connections[connection] = {descriptor, deadline};
        sooner = deadline < watch.sleeping_until;
        if (sooner) watch.sleeping_until = deadline;
    }
    if (sooner) watch.changed.notify_all();
}

void forget_connection(DeadlineWatch& watch, const void* connection) {
    const std::lock_guard lock(watch.mutex);
    watch.connections.erase(connection);
}
