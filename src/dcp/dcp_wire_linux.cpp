/*
 * Provides DcpWire over a Linux AF_PACKET raw socket bound to one interface and the DCP EtherType,
 * and lists the host's Ethernet interfaces through getifaddrs. open_packet_wire checks the
 * interface with ioctls, binds the socket, empties its queue and hands the descriptor to
 * PacketWire, which owns it from then on. PacketWire::send takes the destination from the frame's
 * own header, and receive waits against one deadline, skipping frames the host itself sent.
 * list_interfaces joins the link-layer and IPv4 entries of each interface by name.
 */
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>

#include "dcp/dcp_wire.h"
#include "text/error.h"

namespace zv::dcp {
namespace {

// Reads errno, so it has to be called before any other call can change errno. Inside fail() it is
// evaluated as the argument, before close() runs.
std::string sys_error(const std::string& what) { return what + ": " + std::strerror(errno); }

int prefix_of(const sockaddr* mask) {
    if (!mask) return 0;
    std::uint32_t m = ntohl(reinterpret_cast<const sockaddr_in*>(mask)->sin_addr.s_addr);
    int n = 0;
    while (m & 0x80000000u) {
        ++n;
        m <<= 1;
    }
    return n;
}

// Owns the socket descriptor and closes it on destruction. Copying is deleted so the descriptor is
// closed exactly once.
class PacketWire : public DcpWire {
public:
    PacketWire(int fd, int ifindex, const Mac& mac) : fd_(fd), ifindex_(ifindex), mac_(mac) {}
    ~PacketWire() override { close(fd_); }
    PacketWire(const PacketWire&) = delete;
    PacketWire& operator=(const PacketWire&) = delete;

    Mac own_mac() const override { return mac_; }

    // Looks the name up from the index on every call. An interface that has vanished reports no
    // link.
    bool link_up() const override {
        ifreq ifr{};
        if (!if_indextoname(static_cast<unsigned>(ifindex_), ifr.ifr_name)) return false;
        // IFF_RUNNING is the operational state: the carrier of Ethernet.
        return ioctl(fd_, SIOCGIFFLAGS, &ifr) == 0 && (ifr.ifr_flags & IFF_RUNNING);
    }

    // With SOCK_RAW the frame already carries its Ethernet header, so the link address is taken
    // from its first six bytes, the destination MAC.
    void send(const Bytes& frame) override {
        sockaddr_ll to{};
        to.sll_family = AF_PACKET;
        to.sll_ifindex = ifindex_;
        to.sll_halen = 6;
        std::copy(frame.begin(), frame.begin() + 6, to.sll_addr);
        if (sendto(fd_, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
            throw Error(sys_error("The DCP request could not be sent"));
    }

    // The deadline is fixed once, so retries after EINTR and skipped frames never lengthen the
    // total wait. A negative timeout becomes one poll that does not block.
    std::optional<Bytes> receive(int timeout_ms) override {
        using namespace std::chrono;
        const auto end = steady_clock::now() + milliseconds(std::max(timeout_ms, 0));
        for (;;) {
            const auto left = duration_cast<milliseconds>(end - steady_clock::now()).count();
            pollfd p{fd_, POLLIN, 0};
            const int r = poll(&p, 1, static_cast<int>(std::max<long long>(left, 0)));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) throw Error(sys_error("Waiting for DCP answers failed"));
            if (r == 0) return std::nullopt;
            // recvfrom on a packet socket cuts frames longer than this buffer to 1600 bytes.
            Bytes buf(1600);
            sockaddr_ll from{};
            socklen_t len = sizeof from;
            const ssize_t n = recvfrom(fd_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                throw Error(sys_error("Reading a DCP answer failed"));
            }
            // A packet socket also sees frames leaving the host, so a multicast Identify request
            // would otherwise come back as if it were an answer.
            if (from.sll_pkttype == PACKET_OUTGOING) continue;  // our own request
            buf.resize(static_cast<std::size_t>(n));
            return buf;
        }
    }

private:
    int fd_;
    int ifindex_;
    Mac mac_;
};

}  // namespace

// Runs two passes because getifaddrs may list an interface's IPv4 entry before its link-layer
// entry. The first pass decides which names count, and the second only attaches addresses to them.
std::vector<NetInterface> list_interfaces() {
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) throw Error(sys_error("The network interfaces could not be listed"));
    std::map<std::string, NetInterface> found;
    std::vector<std::string> order;
    for (ifaddrs* a = all; a; a = a->ifa_next) {
        if (!a->ifa_addr || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
        if (a->ifa_addr->sa_family == AF_PACKET) {
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
            // Only hardware type Ethernet with a 6-byte address qualifies, which leaves out
            // tunnels and other link types.
            if (ll->sll_hatype != ARPHRD_ETHER || ll->sll_halen != 6) continue;
            auto& i = found[a->ifa_name];
            // An empty name means the map entry was just created, so each interface is recorded in
            // order once.
            if (i.name.empty()) order.push_back(a->ifa_name);
            i.name = a->ifa_name;
            i.carrier = (a->ifa_flags & IFF_RUNNING) != 0;
            std::copy(ll->sll_addr, ll->sll_addr + 6, i.mac.begin());
        }
    }
    for (ifaddrs* a = all; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        auto it = found.find(a->ifa_name);
        if (it == found.end()) continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
        it->second.addresses.push_back(std::string(text) + "/" + std::to_string(prefix_of(a->ifa_netmask)));
    }
    freeifaddrs(all);
    // The result is sorted by interface name, not by the order getifaddrs used.
    std::sort(order.begin(), order.end());
    std::vector<NetInterface> out;
    for (const auto& n : order) out.push_back(found[n]);
    return out;
}

std::unique_ptr<DcpWire> open_packet_wire(const std::string& interface) {
    // ifr_name holds IFNAMSIZ bytes including the terminator, so a longer name could not be passed
    // to the ioctls.
    if (interface.empty() || interface.size() >= IFNAMSIZ)
        throw Error("\"" + interface + "\" is not a network interface name");
    // Opening with the DCP EtherType as protocol means the kernel delivers only frames of that
    // type.
    const int fd = socket(AF_PACKET, SOCK_RAW, htons(kEtherType));
    if (fd < 0) {
        if (errno == EPERM || errno == EACCES)
            throw Error("DCP needs raw Ethernet access: run as root or give the program the CAP_NET_RAW capability");
        throw Error(sys_error("No raw Ethernet socket"));
    }
    // Closes the descriptor before throwing, so no path out of this function leaks it.
    auto fail = [fd](const std::string& msg) {
        close(fd);
        throw Error(msg);
    };
    // Each ioctl below overwrites the union in ifr but leaves ifr_name alone, so one request
    // serves all three queries.
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, interface.c_str(), IFNAMSIZ - 1);
    if (ioctl(fd, SIOCGIFFLAGS, &ifr) != 0) fail("There is no network interface \"" + interface + "\"");
    if (ifr.ifr_flags & IFF_LOOPBACK) fail("DCP is not sent on the loopback interface \"" + interface + "\"");
    if (!(ifr.ifr_flags & IFF_UP)) fail("The network interface \"" + interface + "\" is not up");
    if (ioctl(fd, SIOCGIFHWADDR, &ifr) != 0) fail(sys_error("No MAC address of \"" + interface + "\""));
    if (ifr.ifr_hwaddr.sa_family != ARPHRD_ETHER) fail("\"" + interface + "\" is not an Ethernet interface");
    Mac mac{};
    std::memcpy(mac.data(), ifr.ifr_hwaddr.sa_data, 6);
    if (ioctl(fd, SIOCGIFINDEX, &ifr) != 0) fail(sys_error("No index of \"" + interface + "\""));
    const int index = ifr.ifr_ifindex;
    sockaddr_ll at{};
    at.sll_family = AF_PACKET;
    at.sll_protocol = htons(kEtherType);
    at.sll_ifindex = index;
    if (bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
        fail(sys_error("The raw socket could not be bound to \"" + interface + "\""));
    // Frames of other interfaces may have come in before the bind.
    std::uint8_t junk[64];
    // Until the bind, the socket received DCP frames from every interface. Reading with
    // MSG_DONTWAIT until the call fails empties the queue; truncating to 64 bytes is harmless
    // because the data is thrown away.
    while (recv(fd, junk, sizeof junk, MSG_DONTWAIT) >= 0) {
    }
    return std::make_unique<PacketWire>(fd, index, mac);
}

}  // namespace zv::dcp
