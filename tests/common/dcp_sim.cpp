/*
 * Simulates PROFINET DCP devices for tests, either in-process or on a virtual link.
 * SimNetwork::handle turns one request frame into the replies its devices would send, each with a
 * delay, and updates device state on Set. The byte helpers build those replies from a 26-byte
 * Ethernet and DCP header followed by padded blocks. FakeWire passes the program's send to handle
 * and hands the replies out from receive once they are due. with_dcp_link forks a responder into
 * its own network namespace, joins it to the caller by a veth pair, and runs handle there on a raw
 * socket, using two pipes to step both processes through setup in order.
 */
#include "common/dcp_sim.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "common/netns.h"
#include "common/test_support.h"

namespace zvtest {
namespace {

// Writes v as two bytes, high byte first, which is the order all 16-bit fields here use.
void put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

// ServiceIDs and ServiceTypes as the standard numbers them.
constexpr std::uint8_t kSet = 4, kIdentify = 5;
constexpr std::uint8_t kRequest = 0, kSuccess = 1, kNotSupported = 5;

// Ethernet header, FrameID and DCP header of an answer; data length patched by close_frame.
Bytes open_frame(const Mac& to, const Mac& from, unsigned frame_id, std::uint8_t service, std::uint32_t xid,
                 std::uint8_t type = kSuccess) {
    // Layout: destination MAC at 0-5, source MAC at 6-11, EtherType at 12-13, FrameID at 14-15,
    // service at 16, service type at 17, xid at 18-21, two zero bytes at 22-23, and the data
    // length at 24-25, left zero until close_frame; blocks start at 26.
    Bytes b(to.begin(), to.end());
    b.insert(b.end(), from.begin(), from.end());
    put16(b, 0x8892);
    put16(b, frame_id);
    b.push_back(service);
    b.push_back(type);
    put16(b, xid >> 16);
    put16(b, xid & 0xFFFF);
    put16(b, 0);
    put16(b, 0);
    return b;
}
// A block is option, suboption, a 16-bit length counting only the data, then the data plus one
// zero byte when the length is odd, so the next block starts at an even offset; 3 data bytes give
// length 3 and 8 bytes in all.
void add_block(Bytes& b, std::uint8_t opt, std::uint8_t sub, const Bytes& data) {
    b.push_back(opt);
    b.push_back(sub);
    put16(b, static_cast<unsigned>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() % 2) b.push_back(0);
}
Bytes close_frame(Bytes b) {
    // The data length covers everything after the 26-byte header, pad bytes included; a Set answer
    // with one 3-byte block is 26 + 4 + 3 + 1 = 34 bytes, so 8 goes into bytes 24 and 25.
    const std::size_t len = b.size() - 26;
    b[24] = static_cast<std::uint8_t>(len >> 8);
    b[25] = static_cast<std::uint8_t>(len);
    // Short frames are zero-filled to 60 bytes, the Ethernet minimum without the checksum; the
    // length field keeps its real value, so the filler is not read as blocks.
    if (b.size() < 60) b.resize(60, 0);
    return b;
}
// Reads 0 when the two bytes are not both inside the frame, so a short or damaged frame is never
// read past its end.
unsigned get16(const Bytes& b, std::size_t at) { return at + 1 < b.size() ? (b[at] << 8 | b[at + 1]) : 0; }

}  // namespace

Bytes sim_identify_response(const SimDevice& d, const Mac& to, std::uint32_t xid) {
    Bytes b = open_frame(to, d.mac, 0xFEFF, kIdentify, xid);
    // The name and station-type blocks put two zero bytes before their text; the address block
    // puts 0, 1 before ip, mask and gateway, giving 14 bytes.
    Bytes name = {0, 0};
    name.insert(name.end(), d.name.begin(), d.name.end());
    add_block(b, 2, 2, name);
    Bytes ip = {0, 1};
    for (const Ip* a : {&d.ip, &d.mask, &d.gateway}) ip.insert(ip.end(), a->begin(), a->end());
    add_block(b, 1, 2, ip);
    add_block(b, 2, 3,
              {0, 0, static_cast<std::uint8_t>(d.vendor_id >> 8), static_cast<std::uint8_t>(d.vendor_id),
               static_cast<std::uint8_t>(d.device_id >> 8), static_cast<std::uint8_t>(d.device_id)});
    Bytes type = {0, 0};
    type.insert(type.end(), d.type_of_station.begin(), d.type_of_station.end());
    add_block(b, 2, 1, type);
    add_block(b, 2, 4, {0, 0, 0x01, 0});
    add_block(b, 2, 7, {0, 0, 0, 1});
    add_block(b, 2, 5, {0, 0, 1, 2, 2, 2, 2, 3, 5, 3});
    return close_frame(std::move(b));
}

SimDevice* SimNetwork::find(const std::string& name) {
    for (auto& d : devices)
        if (d.name == name) return &d;
    return nullptr;
}

std::vector<SimReply> SimNetwork::handle(const Bytes& f) {
    std::vector<SimReply> out;
    // Frames under 30 bytes or without EtherType 0x8892 are ignored; 30 bytes covers the header
    // plus the first block's option, suboption and length read below.
    if (f.size() < 30 || get16(f, 12) != 0x8892) return out;
    Mac dst, src;
    std::copy(f.begin(), f.begin() + 6, dst.begin());
    std::copy(f.begin() + 6, f.begin() + 12, src.begin());
    const unsigned frame_id = get16(f, 14);
    const std::uint8_t service = f[16];
    const std::uint32_t xid = get16(f, 18) << 16 | get16(f, 20);
    if (f[17] != kRequest) return out;
    if (frame_id == 0xFEFE && service == kIdentify) {
        if (!(f[26] == 0xFF && f[27] == 0xFF)) return out;  // only Identify All is simulated
        for (const auto& d : devices) {
            if (d.silent) continue;
            // Each non-silent device answers the sender with the request's xid after its own
            // delay, and damage, when set, alters the finished frame.
            Bytes r = sim_identify_response(d, src, xid);
            if (d.damage) d.damage(r);
            out.push_back({d.identify_delay_ms, r});
        }
        return out;
    }
    if (frame_id != 0xFEFD) return out;
    for (auto& d : devices) {
        // Only the device whose MAC is the frame's destination answers, and the loop returns after
        // it, so at most one reply comes back.
        if (d.mac != dst || d.silent) continue;
        // Get and any service a device does not know are refused as unsupported; so is Set where it is switched off.
        if (service != kSet || d.sets_unsupported) {
            out.push_back({0, close_frame(open_frame(src, d.mac, 0xFEFD, service, xid, kNotSupported))});
            return out;
        }
        // sets_seen counts every Set that reaches the device, including those that ignore_sets
        // swallows.
        ++d.sets_seen;
        if (d.ignore_sets > 0) {
            --d.ignore_sets;
            return out;
        }
        const std::uint8_t opt = f[26], sub = f[27];
        const std::size_t len = get16(f, 28);
        // The block must fit in the frame and hold its two leading bytes, whose low bit at byte 31
        // marks the change as permanent; otherwise no answer is sent.
        if (30 + len > f.size() || len < 2) return out;
        const bool permanent = (f[31] & 1) != 0;
        std::uint8_t err = d.set_error;
        if (err == 0) {
            if (opt == 2 && sub == 2) {
                // The name is the block data after those two bytes: a length of 6 gives the 4
                // bytes at 32 to 35.
                d.name.assign(f.begin() + 32, f.begin() + 30 + static_cast<long>(len));
                d.name_permanent = permanent;
            } else if (opt == 1 && sub == 2 && len == 14) {
                std::copy(f.begin() + 32, f.begin() + 36, d.ip.begin());
                std::copy(f.begin() + 36, f.begin() + 40, d.mask.begin());
                std::copy(f.begin() + 40, f.begin() + 44, d.gateway.begin());
                d.ip_permanent = permanent;
            } else if (opt == 5 && sub == 3) {
                ++d.flashes;
            } else {
                err = 1;
            }
        }
        Bytes r = open_frame(src, d.mac, 0xFEFD, kSet, xid);
        // The answer carries one block 5, 4 that echoes the option, the suboption and the error
        // byte; 0 is sent only when the change was made.
        add_block(r, 5, 4, {opt, sub, err});
        r = close_frame(std::move(r));
        if (d.damage_set) d.damage_set(r);
        out.push_back({0, std::move(r)});
        return out;
    }
    return out;
}

void FakeWire::send(const zv::dcp::Bytes& frame) {
    std::lock_guard<std::mutex> lock(m_);
    sent.push_back(frame);
    const auto now = Clock::now();
    // Replies are due at the send time plus each device's delay; the stable sort keeps replies
    // that are due together in the order they were made, so devices with equal delays answer in
    // list order.
    for (auto& r : net_.handle(frame)) pending_.emplace_back(now + std::chrono::milliseconds(r.delay_ms), r.frame);
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::optional<zv::dcp::Bytes> FakeWire::receive(int timeout_ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        Clock::time_point wake = end;
        {
            std::lock_guard<std::mutex> lock(m_);
            if (!pending_.empty()) {
                if (pending_.front().first <= Clock::now()) {
                    Bytes b = std::move(pending_.front().second);
                    pending_.pop_front();
                    return b;
                }
                wake = std::min(wake, pending_.front().first);
            }
        }
        // The lock is released before sleeping so that send can add replies meanwhile, but one
        // added then is noticed only at the next wake.
        if (Clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_until(wake);
    }
}

namespace {

bool set_up(const char* ifname) {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return false;
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, ifname, IFNAMSIZ - 1);
    bool ok = ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
    // The current flags are read first and only IFF_UP is added, so the other flags are kept; a
    // failing ioctl makes the result false.
    ifr.ifr_flags |= IFF_UP;
    ok = ok && ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
    close(s);
    return ok;
}

// The responder's life in its own namespace: answer every DCP frame on `ifname` until killed.
[[noreturn]] void serve(SimNetwork net, const char* ifname, int ready_fd) {
    // The socket takes only frames with EtherType 0x8892, and the bind limits it to this one
    // interface.
    const int fd = socket(AF_PACKET, SOCK_RAW, htons(0x8892));
    const unsigned index = if_nametoindex(ifname);
    sockaddr_ll at{};
    at.sll_family = AF_PACKET;
    at.sll_protocol = htons(0x8892);
    at.sll_ifindex = static_cast<int>(index);
    packet_mreq mr{};
    mr.mr_ifindex = static_cast<int>(index);
    // Promiscuous mode lets the socket receive frames addressed to the simulated devices' MACs
    // rather than to the veth end's own.
    mr.mr_type = PACKET_MR_PROMISC;
    const bool ok = fd >= 0 && index != 0 && bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
                    setsockopt(fd, SOL_PACKET, PACKET_ADD_MEMBERSHIP, &mr, sizeof mr) == 0;
    // The parent waits for this byte: 'O' once the socket is ready, or 'F', after which the child
    // exits.
    const char state = ok ? 'O' : 'F';
    if (write(ready_fd, &state, 1) != 1 || !ok) _exit(1);
    using Clock = std::chrono::steady_clock;
    std::vector<std::pair<Clock::time_point, Bytes>> due;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // The 5 ms poll bounds how late a delayed reply goes out when no frame arrives to wake the
        // loop.
        poll(&p, 1, 5);
        if (p.revents & POLLIN) {
            Bytes buf(1600);
            sockaddr_ll from{};
            socklen_t fl = sizeof from;
            const ssize_t n = recvfrom(fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &fl);
            // Frames this socket sent come back marked PACKET_OUTGOING and are skipped, so the
            // responder never answers its own replies.
            if (n > 0 && from.sll_pkttype != PACKET_OUTGOING) {
                buf.resize(static_cast<std::size_t>(n));
                for (auto& r : net.handle(buf))
                    due.emplace_back(Clock::now() + std::chrono::milliseconds(r.delay_ms), r.frame);
            }
        }
        const auto now = Clock::now();
        for (auto it = due.begin(); it != due.end();) {
            if (it->first > now) {
                ++it;
                continue;
            }
            sockaddr_ll to = at;
            to.sll_halen = 6;
            std::copy(it->second.begin(), it->second.begin() + 6, to.sll_addr);
            sendto(fd, it->second.data(), it->second.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            it = due.erase(it);
        }
    }
}

std::string find_ip_tool() {
    for (const char* p : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
        if (access(p, X_OK) == 0) return p;
    return {};
}

// True only when a byte arrives within the timeout and equals want; a timeout, a closed pipe or
// any other byte gives false.
bool read_byte(int fd, char want, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char c = 0;
    return read(fd, &c, 1) == 1 && c == want;
}

}  // namespace

std::optional<std::string> with_dcp_link(const SimNetwork& net,
                                         const std::function<std::string(const std::string&)>& body,
                                         std::string& why) {
    const std::string ip_tool = find_ip_tool();
    if (ip_tool.empty()) {
        why = "the ip tool is not installed, so no veth pair can be made";
        return std::nullopt;
    }
    // Everything below runs in a namespace of our own (the client side);
    // the responder unshares a second one and receives the peer end.
    return in_new_namespace(NamespaceSetup{}, [&]() -> std::string {
        int ready[2], go[2];
        if (pipe(ready) != 0 || pipe(go) != 0) return "SKIP no pipe";
        // The handshake order matters: the child must be in its own namespace ('R') before the
        // veth peer is moved to it by pid, and it waits for 'G' because dcpsim0 appears in its
        // namespace only once the parent has made the pair.
        const pid_t responder = fork();
        if (responder == 0) {
            close(ready[0]);
            close(go[1]);
            const char state = unshare(CLONE_NEWNET) == 0 ? 'R' : 'F';
            if (write(ready[1], &state, 1) != 1 || state == 'F') _exit(1);
            if (!read_byte(go[0], 'G', 10000) || !set_up("dcpsim0")) {
                const char f = 'F';
                (void)!write(ready[1], &f, 1);
                _exit(1);
            }
            serve(net, "dcpsim0", ready[1]);
        }
        close(ready[1]);
        close(go[0]);
        // stop kills and reaps the responder and closes the parent's pipe ends on every way out,
        // then passes the text through; setup failures come back as text beginning with SKIP.
        auto stop = [&](const std::string& text) {
            kill(responder, SIGKILL);
            waitpid(responder, nullptr, 0);
            close(ready[0]);
            close(go[1]);
            return text;
        };
        if (!read_byte(ready[0], 'R', 10000)) return stop("SKIP the responder could not make its namespace");
        // The netns argument with the responder's pid places the dcpsim0 end in the responder's
        // namespace and leaves dcpcli0 here.
        auto r = run_program({ip_tool, "link", "add", "dcpcli0", "type", "veth", "peer", "name", "dcpsim0", "netns",
                              std::to_string(responder)});
        if (r.code != 0) return stop("SKIP no veth pair: " + r.err);
        if (!set_up("dcpcli0")) return stop("SKIP cannot bring the veth end up");
        const char g = 'G';
        if (write(go[1], &g, 1) != 1 || !read_byte(ready[0], 'O', 10000))
            return stop("SKIP the responder could not open its packet socket");
        return stop(body("dcpcli0"));
    }, why);
}

}  // namespace zvtest
