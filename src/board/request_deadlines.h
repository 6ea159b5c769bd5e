// Every request must come whole in time. The HTTP library closes only a
// connection that goes quiet; one that sends a header line now and then
// would hold its place for ever. The watch ends such a connection (its
// socket shut down, which the library then sees and closes) once its
// deadline passes: the headers within seconds of the connection or of the
// last answer on it, the body within its own time after the headers.
// It sleeps until the next deadline and, with no connection, for good.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

struct WatchedConnection {
    int descriptor = -1;
    std::chrono::steady_clock::time_point deadline;
};

struct DeadlineWatch {
    std::mutex mutex;
    std::condition_variable changed;
    std::unordered_map<const void*, WatchedConnection> connections;
    bool stopping = false;
    // What the sweeper sleeps until: only an earlier deadline wakes it.
    std::chrono::steady_clock::time_point sleeping_until = std::chrono::steady_clock::time_point::max();
    std::thread sweeper;
};

void start_deadline_watch(DeadlineWatch& watch);
void stop_deadline_watch(DeadlineWatch& watch);

// The connection (any key that names it) must have done its next step by
// the deadline.
void set_deadline(DeadlineWatch& watch, const void* connection, int descriptor,
                  std::chrono::steady_clock::time_point deadline);
// The connection closed: its descriptor may be another's from now on.
void forget_connection(DeadlineWatch& watch, const void* connection);
