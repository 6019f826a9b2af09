/*
 * Sends ICMP echo requests to one IPv4 host and waits for the matching reply, behind a strict
 * dotted-address parser. IcmpEchoClient needs set_host before send. send opens a socket on first
 * use, trying an unprivileged datagram socket and then a raw one as Mode allows. Each request is
 * 1024 bytes with an identifier and a sequence number, and send polls until the matching reply
 * arrives or the deadline passes. Failures to parse, open or send become EchoError carrying the
 * errno, which Send_Ping copies into the check's error code.
 */
#include "update/echo_client.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "text/error.h"

namespace zv {
namespace {

constexpr std::uint8_t kEchoRequest = 8;
constexpr std::uint8_t kEchoReply = 0;

// The Internet checksum: 16-bit big-endian words are summed in 32 bits, carries are folded back
// in, and the result is inverted. An odd last byte counts as a word's high byte. The four bytes 08
// 00 00 00, for example, sum to 0x0800 and give 0xF7FF.
std::uint16_t checksum(const std::uint8_t* p, std::size_t n) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < n; i += 2) sum += static_cast<std::uint32_t>(p[i] << 8 | p[i + 1]);
    if (n % 2) sum += static_cast<std::uint32_t>(p[n - 1] << 8);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

std::string errno_text(int e) { return std::strerror(e); }

}  // namespace

std::optional<std::uint32_t> parse_ipv4(const std::string& text) {
    std::uint32_t host = 0;
    std::size_t i = 0;
    for (int group = 0; group < 4; ++group) {
        if (group > 0) {
            if (i >= text.size() || text[i] != '.') return std::nullopt;
            ++i;
        }
        std::size_t digits = 0;
        unsigned value = 0;
        // Up to four digits are read, so "1000" is caught as too long rather than split in two.
        // Four digits are at most 9999, which cannot overflow.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
            ++i, ++digits;
        }
        // Rejected here are an empty group, as in "1..2.3", four digits, and values above 255 such
        // as "256".
        if (digits == 0 || digits > 3 || value > 255) return std::nullopt;
        host = host << 8 | value;
    }
    // Trailing text, such as a blank or a fifth group, makes the whole address invalid.
    if (i != text.size()) return std::nullopt;
    return htonl(host);
}

IcmpEchoClient::IcmpEchoClient(Mode mode) : mode_(mode) {}

IcmpEchoClient::~IcmpEchoClient() {
    if (fd_ >= 0) close(fd_);
}

std::optional<IcmpEchoClient::Mode> IcmpEchoClient::opened_mode() const {
    if (fd_ < 0) return std::nullopt;
    return raw_ ? Mode::Raw : Mode::Datagram;
}

void IcmpEchoClient::set_host(const std::string& host) {
    auto a = parse_ipv4(host);
    if (!a) {
        have_host_ = false;
        // have_host_ is cleared, so a send after a failed set_host throws instead of pinging the
        // previous address.
        throw EchoError(EINVAL, "Not an IPv4 address: \"" + host + "\"");
    }
    addr_ = *a;
    have_host_ = true;
}

void IcmpEchoClient::open_socket() {
    // A socket, once open, is kept for the client's life and closed in the destructor.
    if (fd_ >= 0) return;
    std::string reasons;
    int code = 0;
    if (mode_ != Mode::Raw) {
        // Allowed without privileges where net.ipv4.ping_group_range admits our group.
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd_ >= 0) {
            raw_ = false;
            return;
        }
        // In Auto mode a failure here falls through to the raw socket. code ends up as the errno
        // of the last attempt, and reasons names each attempt.
        code = errno;
        reasons = "ICMP datagram socket: " + errno_text(code);
    }
    if (mode_ != Mode::Datagram) {
        fd_ = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd_ >= 0) {
            raw_ = true;
            // Only the raw socket's replies are matched by identifier, so only it needs one of its
            // own. The identifier is the process id mixed with this object's address, cut to 16
            // bits.
            id_ = static_cast<std::uint16_t>(getpid() ^ reinterpret_cast<std::uintptr_t>(this));
            return;
        }
        code = errno;
        reasons += (reasons.empty() ? "" : "; ") + std::string("raw ICMP socket: ") + errno_text(code);
    }
    throw EchoError(code, "Cannot send echo requests (" + reasons + ")");
}

EchoReply IcmpEchoClient::send(const std::string& data, int reply_wait_ms) {
    if (!have_host_) throw Error("No host set for the echo request");
    open_socket();

    // The first request carries sequence 0, and the counter wraps after 65535.
    const std::uint16_t seq = seq_++;
    std::vector<std::uint8_t> pkt(kPacketSize, 0);
    pkt[0] = kEchoRequest;
    pkt[4] = static_cast<std::uint8_t>(id_ >> 8);
    pkt[5] = static_cast<std::uint8_t>(id_);
    pkt[6] = static_cast<std::uint8_t>(seq >> 8);
    pkt[7] = static_cast<std::uint8_t>(seq);
    // Data beyond 1016 bytes (1024 less the 8-byte header) is cut off, and shorter data leaves the
    // rest of the packet zero.
    std::memcpy(pkt.data() + 8, data.data(), std::min(data.size(), kPacketSize - 8));
    // The checksum is computed while its own field is still zero, then stored in bytes 2 and 3.
    const std::uint16_t sum = checksum(pkt.data(), pkt.size());  // the datagram socket redoes it
    pkt[2] = static_cast<std::uint8_t>(sum >> 8);
    pkt[3] = static_cast<std::uint8_t>(sum);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = addr_;
    ssize_t sent;
    // sendto is retried while a signal interrupts it; any other failure throws with its errno.
    do sent = sendto(fd_, pkt.data(), pkt.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        const int e = errno;
        throw EchoError(e, "Echo request not sent: " + errno_text(e));
    }

    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so replies from other hosts or to old requests do not extend the
    // wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(reply_wait_ms);
    std::vector<std::uint8_t> buf(kPacketSize + 128);
    for (;;) {
        // Time left is truncated to whole milliseconds, so 0.7 ms counts as 0 and ends the wait
        // with an empty reply.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return {};
        pollfd pfd{fd_, POLLIN, 0};
        int r = poll(&pfd, 1, static_cast<int>(left));
        // An interrupted poll is retried with the time then left. A timeout or a failed poll
        // returns 0 bytes.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return {};
        sockaddr_in from{};
        socklen_t flen = sizeof from;
        ssize_t n = recvfrom(fd_, buf.data(), buf.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &flen);
        if (n < 0) continue;  // an ICMP error for our request, or nothing after all: keep waiting
        if (from.sin_addr.s_addr != addr_) continue;
        std::size_t off = 0;
        if (raw_) {
            // Raw sockets deliver the IP header too, and every ICMP message of the host.
            if (n < 20) continue;
            // The low nibble of the first byte is the IP header length in 32-bit words, so 0x45
            // means 5 × 4 = 20 bytes to skip.
            off = static_cast<std::size_t>(buf[0] & 0x0F) * 4;
        }
        // A datagram too short to hold an ICMP header after the offset is ignored.
        if (static_cast<std::size_t>(n) < off + 8) continue;
        const std::uint8_t* icmp = buf.data() + off;
        if (icmp[0] != kEchoReply) continue;
        const std::uint16_t rseq = static_cast<std::uint16_t>(icmp[6] << 8 | icmp[7]);
        const std::uint16_t rid = static_cast<std::uint16_t>(icmp[4] << 8 | icmp[5]);
        if (rseq != seq) continue;                // a late reply to an earlier request
        if (raw_ && rid != id_) continue;         // someone else's ping
        // The count is everything read, so on a raw socket it includes the IP header.
        return {static_cast<std::size_t>(n)};
    }
}

}  // namespace zv
