// The board over HTTP, through libmicrohttpd: epoll, a pool of threads,
// and limits on everything a client can hold (connections in all and per
// address, the time a connection may stay quiet, the size of its headers
// and of its body).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "board/api.h"

struct ServerConfig {
    std::string bind_address = "127.0.0.1";  // the open internet only when told
    std::uint16_t port = 8000;               // 0: any free port
    unsigned threads = 8;                    // answering threads; an upload holds one while it is verified
    unsigned connections = 1000;
    unsigned connections_per_address = 64;
    unsigned quiet_seconds = 15;  // a connection that sends nothing this long is closed
    unsigned head_seconds = 10;   // a request's headers come whole within this
    unsigned body_seconds = 60;   // and its body within this after them
    // Behind a proxy every client has the proxy's address: then the last
    // address of X-Forwarded-For (the one the proxy added) is the client's.
    bool trust_proxy = false;
};

struct RunningServer;

// Listening and answering; nothing, and the reason in `problem`, when the
// address cannot be taken. Connections stay below the descriptors the
// process may hold.
[[nodiscard]] std::unique_ptr<RunningServer, void (*)(RunningServer*)> start_http_server(const ServerConfig& config,
                                                                                         Board& board,
                                                                                         std::string& problem);

// The port it listens on (the one chosen, for port 0).
[[nodiscard]] std::uint16_t listening_port(const RunningServer& server);
