/*
 * Fetches a URL with one HTTP/1.0 GET over a POSIX socket and returns the body of a 2xx reply.
 * PosixHttpClient::get parses the address, then resolves, connects, sends and receives with
 * helpers that share one deadline taken at the start, so each step gets only the time the earlier
 * ones left. receive_all stops once http_response_complete sees a whole reply by its own framing,
 * or when the server closes. parse_http_response then checks the status and strips the framing;
 * both rely on parse_head for the status, body start and length or chunking.
 */
#include "shell/http_client.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "shell/product.h"
#include "text/text_util.h"

namespace zv {
namespace {

using Clock = std::chrono::steady_clock;

// Reads a whole unsigned number in base 10 or 16 after trimming; nullopt on an empty string or any
// other character, signs included. E.g. "1a" in base 16 gives 1*16+10 = 26.
std::optional<size_t> parse_size(std::string_view s, int base) {
    s = trim(s);
    // At most 15 digits, so a hex value needs no more than 60 bits and the loop cannot wrap a
    // 64-bit size_t.
    if (s.empty() || s.size() > 15) return std::nullopt;
    size_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        v = v * base + d;
    }
    return v;
}

// Joins the data of each chunk: a hex size line with any ';' extension dropped, the data, then
// CRLF, until a size of 0. E.g. "3\r\nabc\r\n0\r\n\r\n" gives "abc". A missing line end, bad size
// or chunk without its CRLF gives nullopt, which also marks a body still arriving.
std::optional<std::string> decode_chunked(std::string_view in) {
    std::string out;
    size_t pos = 0;
    for (;;) {
        size_t eol = in.find("\r\n", pos);
        if (eol == std::string_view::npos) return std::nullopt;
        std::string_view line = in.substr(pos, eol - pos);
        if (size_t semi = line.find(';'); semi != std::string_view::npos) line = line.substr(0, semi);
        auto size = parse_size(line, 16);
        if (!size) return std::nullopt;
        pos = eol + 2;
        if (*size == 0) return out;  // trailers, if any, are of no interest
        if (in.size() - pos < *size + 2 || in.substr(pos + *size, 2) != "\r\n") return std::nullopt;
        out.append(in.substr(pos, *size));
        pos += *size + 2;
    }
}

// Milliseconds left, never negative; wait_for treats 0 as a time-out instead of passing it to
// poll, where 0 would mean not waiting at all.
int remaining_ms(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on fd until the deadline; false on time-out or error.
bool wait_for(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        int left = remaining_ms(deadline);
        if (left == 0) return false;
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, left);
        // Any reported event counts, errors and hang-ups too; the caller's next call on the socket
        // shows which it was.
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

struct AddrInfoDeleter {
    void operator()(addrinfo* a) const {
        if (a) freeaddrinfo(a);
    }
};
using AddrList = std::unique_ptr<addrinfo, AddrInfoDeleter>;

// getaddrinfo has no time-out of its own: a slow name server would hold the
// window. The lookup runs on a helper thread that is left behind when the
// deadline passes; it frees its result itself.
AddrList resolve(const HttpUrl& u, Clock::time_point deadline) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    std::string port = std::to_string(u.port);

    addrinfo* res = nullptr;
    // A numeric address needs no name server, so it is tried first on this thread; only a name
    // goes to the helper.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    if (getaddrinfo(u.host.c_str(), port.c_str(), &hints, &res) == 0) return AddrList(res);

    struct Lookup {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        bool abandoned = false;
        addrinfo* result = nullptr;
    };
    // Shared through the shared_ptr, which keeps it alive for whichever side finishes last. Under
    // the mutex, done hands result to the caller, while abandoned makes the helper free its result
    // itself.
    auto job = std::make_shared<Lookup>();
    hints.ai_flags = AI_NUMERICSERV;
    try {
        std::thread([job, host = u.host, port, hints] {
            addrinfo* r = nullptr;
            if (getaddrinfo(host.c_str(), port.c_str(), &hints, &r) != 0) r = nullptr;
            std::lock_guard lock(job->m);
            if (job->abandoned) {
                if (r) freeaddrinfo(r);
                return;
            }
            job->result = r;
            job->done = true;
            job->cv.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return nullptr;
    }
    std::unique_lock lock(job->m);
    // abandoned is set while the lock is still held, so the helper either stored its result before
    // (and the predicate would have succeeded) or will see the flag and free its own. A failed
    // lookup arrives as a null result and makes an empty AddrList.
    if (!job->cv.wait_until(lock, deadline, [&] { return job->done; })) {
        job->abandoned = true;
        return nullptr;
    }
    return AddrList(job->result);
}

struct Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
};

// Tries each address in turn with a non-blocking connect and keeps the first that succeeds; a
// failed candidate's descriptor closes as it leaves scope at continue. After the deadline, only an
// address that connects at once can still succeed.
bool connect_any(Socket& s, const addrinfo* list, Clock::time_point deadline) {
    for (const addrinfo* a = list; a; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        Socket candidate{fd};
        int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (r != 0 && errno != EINPROGRESS) continue;
        if (r != 0) {
            if (!wait_for(fd, POLLOUT, deadline)) continue;
            int err = 0;
            socklen_t len = sizeof err;
            // POLLOUT only says the attempt ended; SO_ERROR tells whether it ended in a
            // connection.
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) continue;
        }
        s.fd = candidate.fd;
        candidate.fd = -1;
        return true;
    }
    return false;
}

bool send_all(int fd, std::string_view data, Clock::time_point deadline) {
    while (!data.empty()) {
        // MSG_NOSIGNAL makes a closed peer an EPIPE error rather than a SIGPIPE; after a partial
        // send the loop resends the rest.
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n > 0) {
            data.remove_prefix(static_cast<size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (!wait_for(fd, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// Returns the data only when the reply is complete by its framing or the peer closes; the
// deadline, an error or more than limit bytes give nullopt.
std::optional<std::string> receive_all(int fd, Clock::time_point deadline, size_t limit) {
    std::string raw;
    char buf[4096];
    for (;;) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0) {
            raw.append(buf, static_cast<size_t>(n));
            if (raw.size() > limit) return std::nullopt;
            // A server that keeps the connection open has still said all it will say.
            if (http_response_complete(raw)) return raw;
        } else if (n == 0) {
            return raw;  // HTTP/1.0: the server ends the reply by closing
        } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            if (!wait_for(fd, POLLIN, deadline)) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
}

}  // namespace

std::optional<HttpUrl> parse_http_url(const std::string& url) {
    constexpr std::string_view kScheme = "http://";
    if (url.size() < kScheme.size() || !iequals_ascii(std::string_view(url).substr(0, kScheme.size()), kScheme))
        return std::nullopt;
    std::string_view rest = std::string_view(url).substr(kScheme.size());
    size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    std::string_view target = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    // The fragment never goes to the server.
    if (size_t hash = target.find('#'); hash != std::string_view::npos) target = target.substr(0, hash);
    if (authority.find('@') != std::string_view::npos) return std::nullopt;

    HttpUrl u;
    std::string_view port;  // empty: the default (also after a bare colon)
    // Brackets keep an IPv6 literal's colons from being taken for the port separator; after ']'
    // only nothing or ':port' may follow.
    if (!authority.empty() && authority.front() == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        u.host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            port = after.substr(1);
        }
    } else {
        // The first colon splits host from port, so an unbracketed IPv6 literal is refused as an
        // empty host or a bad port.
        size_t colon = authority.find(':');
        u.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
    }
    if (u.host.empty()) return std::nullopt;
    for (unsigned char c : u.host)
        if (c <= 32 || c >= 127) return std::nullopt;
    if (!port.empty()) {
        auto p = port.size() <= 5 ? parse_size(port, 10) : std::nullopt;
        // parse_size trims, so the length comparison refuses a port with surrounding spaces; the
        // 5-character limit refuses "000080".
        if (!p || trim(port).size() != port.size() || *p == 0 || *p > 65535) return std::nullopt;
        u.port = static_cast<int>(*p);
    }
    for (unsigned char c : target)
        if (c <= 32 || c >= 127) return std::nullopt;  // would break the request line
    u.target = std::string(target);
    // The request line needs a path, so an empty target or a bare query gets a leading '/'.
    if (target.empty() || target.front() == '?') u.target = "/" + u.target;
    u.host_header = std::string(authority);
    return u;
}

namespace {

// The head of a raw HTTP/1.x response, as far as the body's framing needs it.
struct ResponseHead {
    size_t status = 0;
    size_t body_start = 0;
    std::optional<size_t> content_length;
    bool chunked = false;
};

// The head ends at the first CRLFCRLF, else at the first LF LF. nullopt when there is no end, the
// first line lacks "HTTP/" in any case, the three characters after its first space are no number,
// or a Content-Length is no number. E.g. "HTTP/1.1 200 OK" has its first space at 8, so "200" is
// read.
std::optional<ResponseHead> parse_head(const std::string& raw) {
    ResponseHead h;
    size_t head_end = raw.find("\r\n\r\n");
    h.body_start = head_end + 4;
    if (head_end == std::string::npos) {
        head_end = raw.find("\n\n");
        if (head_end == std::string::npos) return std::nullopt;
        h.body_start = head_end + 2;
    }
    std::string_view head = std::string_view(raw).substr(0, head_end);
    size_t eol = head.find('\n');
    std::string_view status_line = trim(head.substr(0, eol));
    // "HTTP/1.x NNN reason"
    if (!starts_with(to_upper_ascii(status_line.substr(0, 5)), "HTTP/")) return std::nullopt;
    size_t sp = status_line.find(' ');
    if (sp == std::string_view::npos || status_line.size() < sp + 4) return std::nullopt;
    auto status = parse_size(status_line.substr(sp + 1, 3), 10);
    if (!status) return std::nullopt;
    h.status = *status;

    // Each later line is a header; lines without a colon are skipped. Names and values are
    // uppercased so matching ignores case, and a repeated Content-Length keeps the last.
    while (eol != std::string_view::npos) {
        head.remove_prefix(eol + 1);
        eol = head.find('\n');
        std::string_view line = trim(head.substr(0, eol));
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string name = to_upper_ascii(trim(line.substr(0, colon)));
        std::string value = to_upper_ascii(trim(line.substr(colon + 1)));
        if (name == "CONTENT-LENGTH") {
            h.content_length = parse_size(value, 10);
            if (!h.content_length) return std::nullopt;
        } else if (name == "TRANSFER-ENCODING" && value.find("CHUNKED") != std::string::npos) {
            h.chunked = true;
        }
    }
    return h;
}

}  // namespace

// With neither Content-Length nor chunking this stays false, so receive_all reads until the server
// closes.
bool http_response_complete(const std::string& raw) {
    const auto h = parse_head(raw);
    if (!h) return false;
    // "0\r\n\r\n", 5 bytes, is the shortest complete chunked body.
    const std::string_view body = std::string_view(raw).substr(h->body_start);
    // The last chunk ends with an empty line; only then is a full decode worth trying.
    if (h->chunked) return body.size() >= 5 && body.substr(body.size() - 2) == "\r\n" && decode_chunked(body);
    // Bytes past the Content-Length still count as complete; parse_http_response cuts them off.
    return h->content_length && body.size() >= *h->content_length;
}

std::optional<std::string> parse_http_response(const std::string& raw) {
    const auto h = parse_head(raw);
    if (!h || h->status < 200 || h->status > 299) return std::nullopt;
    std::string body = raw.substr(h->body_start);
    if (h->chunked) return decode_chunked(body);
    if (h->content_length) {
        if (body.size() < *h->content_length) return std::nullopt;  // cut short
        body.resize(*h->content_length);
    }
    // With neither framing header, everything after the head is the body.
    return body;
}

std::optional<std::string> PosixHttpClient::get(const std::string& url) {
    auto u = parse_http_url(url);
    if (!u) return std::nullopt;
    // Taken once, so lookup, connect, send and receive together stay within timeout_.
    const auto deadline = Clock::now() + timeout_;
    AddrList addrs = resolve(*u, deadline);
    if (!addrs) return std::nullopt;
    Socket s;
    if (!connect_any(s, addrs.get(), deadline)) return std::nullopt;
    // Connection: close lets the server end the reply by closing, which receive_all accepts as its
    // end.
    std::string request = "GET " + u->target + " HTTP/1.0\r\n" + "Host: " + u->host_header + "\r\n" +
                          "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
                          "User-Agent: Zevirovave/" + kOwnVersion + "\r\n" +
                          "Connection: close\r\n\r\n";
    if (!send_all(s.fd, request, deadline)) return std::nullopt;
    auto raw = receive_all(s.fd, deadline, kMaxReply);
    if (!raw) return std::nullopt;
    return parse_http_response(*raw);
}

}  // namespace zv
