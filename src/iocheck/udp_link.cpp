/*
 * Wraps one datagram socket for the RPC calls. The constructor opens it, ties it to one interface
 * and binds it to the controller's address and port, closing the descriptor before it throws on
 * any failure so no socket is left open. send addresses each datagram to an address and port given
 * in host order, and receive waits up to a timeout for one datagram and returns it with its
 * sender, also in host order.
 */
#include "iocheck/udp_link.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text/error.h"

namespace zv::iocheck {

namespace {
// Reads errno when called, so it must run before close() or any other call that may change errno.
std::string sys_error(const std::string& what) { return what + ": " + std::strerror(errno); }
}  // namespace

UdpLink::UdpLink(std::uint32_t own_ip, std::uint16_t port, const std::string& interface) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw Error(sys_error("No UDP socket"));
    const int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (setsockopt(fd_, SOL_SOCKET, SO_BINDTODEVICE, interface.c_str(), static_cast<socklen_t>(interface.size())) != 0) {
        // The message is built before close() so that errno still holds the failure of the
        // setsockopt call.
        const std::string why = sys_error("The UDP socket could not be tied to \"" + interface + "\"");
        close(fd_);
        throw Error(why);
    }
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(own_ip);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        const std::string why = sys_error("UDP port " + std::to_string(port) + " is not free");
        close(fd_);
        throw Error(why);
    }
}

UdpLink::~UdpLink() {
    if (fd_ >= 0) close(fd_);
}

void UdpLink::send(std::uint32_t ip, std::uint16_t port, const Bytes& data) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(ip);
    if (sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
        throw Error(sys_error("An RPC call could not be sent"));
}

std::optional<UdpLink::Datagram> UdpLink::receive(int timeout_ms) {
    pollfd p{fd_, POLLIN, 0};
    const int r = poll(&p, 1, timeout_ms);
    // Zero means the timeout passed and a negative value a poll error; both come back as no
    // datagram, so a caller cannot tell them apart.
    if (r <= 0) return std::nullopt;
    Datagram d;
    // 65536 bytes hold the largest UDP payload; the buffer is cut to the received size below.
    d.data.resize(65536);
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = recvfrom(fd_, d.data.data(), d.data.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return std::nullopt;
    d.data.resize(static_cast<std::size_t>(n));
    d.from = ntohl(from.sin_addr.s_addr);
    d.port = ntohs(from.sin_port);
    return d;
}

}  // namespace zv::iocheck
