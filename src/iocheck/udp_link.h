#pragma once
// The UDP socket the RPC calls go over: bound to the controller's address and
// port on one interface only, so nothing leaves by another way.
#include <cstdint>
#include <optional>
#include <string>

#include "iocheck/pnio_wire.h"

namespace zv::iocheck {

class UdpLink {
public:
    // Throws zv::Error when the socket cannot be had.
    UdpLink(std::uint32_t own_ip, std::uint16_t port, const std::string& interface);
    ~UdpLink();
    UdpLink(const UdpLink&) = delete;
    UdpLink& operator=(const UdpLink&) = delete;

    void send(std::uint32_t ip, std::uint16_t port, const Bytes& data);
    struct Datagram {
        Bytes data;
        std::uint32_t from = 0;
        std::uint16_t port = 0;
    };
    std::optional<Datagram> receive(int timeout_ms);

private:
    int fd_ = -1;
};

}  // namespace zv::iocheck
