#include "board/http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include "board/request_deadlines.h"

namespace {

// Headers a client may send, all of them together.
constexpr std::size_t CONNECTION_MEMORY = 32 * 1024;
constexpr unsigned LISTEN_BACKLOG = 1024;
// A body past the board's cap is read and dropped up to this much before
// it is refused: a server that closes a connection with bytes of its
// client still unread resets it, and the client may never see the 413.
constexpr std::uint64_t LARGEST_BODY_DROPPED = 16 << 20;
// Descriptors kept for everything but the clients: the store's connections,
// the workers' pipes, the files the site serves.
constexpr rlim_t DESCRIPTORS_KEPT = 128;

constexpr const char* TOO_LARGE = "the recording is larger than this board takes";

// What a request gathers over the handler's calls: its headers at the
// first, its body in between.
struct PendingRequest {
    HttpRequest request;
    bool too_large = false;
    std::uint64_t dropped = 0;
};

struct Context {
    Board* board = nullptr;
    ServerConfig config;
    DeadlineWatch* deadlines = nullptr;
};

using Clock = std::chrono::steady_clock;

int descriptor_of(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    return info ? info->connect_fd : -1;
}

// The connection's next step due within the seconds.
void due_within(const Context& context, MHD_Connection* connection, unsigned seconds) {
    set_deadline(*context.deadlines, connection, descriptor_of(connection),
                 Clock::now() + std::chrono::seconds(seconds));
}

std::string header(MHD_Connection* connection, const char* name) {
    const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return value ? value : "";
}

// IPv6 clients are counted by their /64, which one subscriber usually holds
// whole.
std::string address_of(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
        return text;
    }
    if (address->sa_family == AF_INET6) {
        in6_addr prefix = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        std::memset(prefix.s6_addr + 8, 0, 8);
        inet_ntop(AF_INET6, &prefix, text, sizeof text);
        return std::string(text) + "/64";
    }
    return "unknown";
}

std::string client_of(MHD_Connection* connection, const ServerConfig& config) {
    if (config.trust_proxy) {
        const std::string forwarded = header(connection, "X-Forwarded-For");
        const std::size_t comma = forwarded.rfind(',');
        std::string last = forwarded.substr(comma == std::string::npos ? 0 : comma + 1);
        last.erase(0, last.find_first_not_of(' '));
        if (!last.empty()) return last.substr(0, 64);
    }
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    return info && info->client_addr ? address_of(info->client_addr) : "unknown";
}

// The query as it came: the library splits it at '&' and '=' (and makes
// '+' a space, as a form does); the percent-escapes are ours to decode.
MHD_Result add_argument(void* query, MHD_ValueKind, const char* key, const char* value) {
    std::string& text = *static_cast<std::string*>(query);
    if (!text.empty()) text += '&';
    text += key;
    if (value) {
        text += '=';
        text += value;
    }
    return MHD_YES;
}

// The library leaves every escape as it came: answer_request decodes, and
// refuses a NUL or a bad escape with 400.
size_t keep_escapes(void*, MHD_Connection*, char* text) { return std::strlen(text); }

MHD_Result send_answer(MHD_Connection* connection, const HttpResponse& answer) {
    MHD_Response* response = MHD_create_response_from_buffer(answer.body.size(), const_cast<char*>(answer.body.data()),
                                                             MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    if (!answer.content_type.empty()) MHD_add_response_header(response, "Content-Type", answer.content_type.c_str());
    for (const auto& [name, value] : answer.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
    MHD_destroy_response(response);
    return queued;
}

MHD_Result send_error(MHD_Connection* connection, int status, const char* message) {
    HttpResponse answer;
    answer.status = status;
    answer.content_type = "application/json; charset=utf-8";
    answer.body = std::string("{\"error\":\"") + message + "\"}\n";
    answer.headers.emplace_back("Connection", "close");
    return send_answer(connection, answer);
}

// The first call of a request: its headers. A body announced larger than
// the board takes is refused before a byte of it is read.
MHD_Result begin_request(MHD_Connection* connection, const Context& context, const char* url, const char* method,
                         void** state) {
    auto pending = std::make_unique<PendingRequest>();
    HttpRequest& request = pending->request;
    request.method = method;
    request.raw_path = url;
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, add_argument, &request.raw_query);
    request.player_key = header(connection, "X-Player-Key");
    request.accept_encoding = header(connection, "Accept-Encoding");
    request.if_none_match = header(connection, "If-None-Match");
    request.client = client_of(connection, context.config);
    due_within(context, connection, context.config.body_seconds);
    const std::string length = header(connection, MHD_HTTP_HEADER_CONTENT_LENGTH);
    const std::uint64_t announced = length.empty() ? 0 : std::strtoull(length.c_str(), nullptr, 10);
    pending->too_large = announced > context.board->config.max_recording_bytes;
    *state = pending.release();
    if (announced > LARGEST_BODY_DROPPED) return send_error(connection, 413, TOO_LARGE);
    return MHD_YES;
}

MHD_Result handle_request(void* closure, MHD_Connection* connection, const char* url, const char* method, const char*,
                          const char* upload_data, size_t* upload_data_size, void** state) {
    const Context& context = *static_cast<Context*>(closure);
    if (!*state) return begin_request(connection, context, url, method, state);
    PendingRequest& pending = *static_cast<PendingRequest*>(*state);
    if (*upload_data_size > 0) {
        std::vector<std::uint8_t>& body = pending.request.body;
        // A body sent without its length, or longer than it said, is
        // dropped as it comes once it passes the cap.
        pending.too_large =
            pending.too_large || body.size() + *upload_data_size > context.board->config.max_recording_bytes;
        if (pending.too_large) {
            pending.dropped += body.size() + *upload_data_size;
            body.clear();
        } else {
            body.insert(body.end(), upload_data, upload_data + *upload_data_size);
        }
        *upload_data_size = 0;
        if (pending.dropped > LARGEST_BODY_DROPPED) return send_error(connection, 413, TOO_LARGE);
        return MHD_YES;
    }
    if (pending.too_large) return send_error(connection, 413, TOO_LARGE);
    return send_answer(connection, answer_request(*context.board, pending.request));
}

// A connection kept open after an answer may wait quietly for the next
// request, which must then come whole in time.
void request_completed(void* closure, MHD_Connection* connection, void** state, MHD_RequestTerminationCode) {
    delete static_cast<PendingRequest*>(*state);
    *state = nullptr;
    const Context& context = *static_cast<Context*>(closure);
    due_within(context, connection, context.config.quiet_seconds + context.config.head_seconds);
}

void connection_changed(void* closure, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code) {
    const Context& context = *static_cast<Context*>(closure);
    if (code == MHD_CONNECTION_NOTIFY_STARTED)
        due_within(context, connection, context.config.head_seconds);
    else
        forget_connection(*context.deadlines, connection);
}

// A connection accepted past the descriptors the process may hold fails
// at once, over and over: the cap keeps clear of them, the process's limit
// raised as far as it may go.
unsigned connection_cap(unsigned wanted) {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0) return wanted;
    if (files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
        getrlimit(RLIMIT_NOFILE, &files);
    }
    const rlim_t room = files.rlim_cur > 2 * DESCRIPTORS_KEPT ? files.rlim_cur - DESCRIPTORS_KEPT : files.rlim_cur / 2;
    return static_cast<unsigned>(std::min<rlim_t>(wanted, std::max<rlim_t>(room, 1)));
}

// Our own messages about clients are no news for a log.
void quiet_log(void*, const char*, va_list) {}

}  // namespace

struct RunningServer {
    Context context;
    DeadlineWatch deadlines;
    MHD_Daemon* daemon = nullptr;
    std::uint16_t port = 0;
};

namespace {

void stop_server(RunningServer* server) {
    if (server->daemon) MHD_stop_daemon(server->daemon);
    stop_deadline_watch(server->deadlines);
    delete server;
}

}  // namespace

std::unique_ptr<RunningServer, void (*)(RunningServer*)> start_http_server(const ServerConfig& config, Board& board,
                                                                           std::string& problem) {
    std::unique_ptr<RunningServer, void (*)(RunningServer*)> server(new RunningServer, stop_server);
    server->context.board = &board;
    server->context.config = config;
    server->context.config.connections = connection_cap(config.connections);
    server->context.deadlines = &server->deadlines;
    start_deadline_watch(server->deadlines);

    sockaddr_storage address{};
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ERROR_LOG;
    if (inet_pton(AF_INET, config.bind_address.c_str(), &reinterpret_cast<sockaddr_in*>(&address)->sin_addr) == 1) {
        auto& v4 = reinterpret_cast<sockaddr_in&>(address);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(config.port);
    } else if (inet_pton(AF_INET6, config.bind_address.c_str(),
                         &reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr) == 1) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(config.port);
        flags |= MHD_USE_IPv6;
    } else {
        problem = "not an address to listen on: " + config.bind_address;
        return {nullptr, stop_server};
    }
    server->daemon = MHD_start_daemon(
        flags, config.port, nullptr, nullptr, handle_request, &server->context, MHD_OPTION_SOCK_ADDR, &address,
        MHD_OPTION_THREAD_POOL_SIZE, config.threads, MHD_OPTION_CONNECTION_LIMIT, server->context.config.connections,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, config.connections_per_address, MHD_OPTION_CONNECTION_TIMEOUT,
        config.quiet_seconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT, CONNECTION_MEMORY, MHD_OPTION_LISTEN_BACKLOG_SIZE,
        LISTEN_BACKLOG, MHD_OPTION_UNESCAPE_CALLBACK, keep_escapes, nullptr, MHD_OPTION_NOTIFY_COMPLETED,
        request_completed, &server->context, MHD_OPTION_NOTIFY_CONNECTION, connection_changed, &server->context,
        MHD_OPTION_EXTERNAL_LOGGER, quiet_log, nullptr, MHD_OPTION_END);
    if (!server->daemon) {
        problem = "cannot listen on " + config.bind_address + " port " + std::to_string(config.port) +
                  " (taken, or not this machine's)";
        return {nullptr, stop_server};
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(server->daemon, MHD_DAEMON_INFO_BIND_PORT);
    server->port = info ? info->port : config.port;
    return server;
}

std::uint16_t listening_port(const RunningServer& server) { return server.port; }
