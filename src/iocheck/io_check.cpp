/*
 * Checks one PROFINET device live from the project's compiled tables. plan_device pulls the
 * device's CRs, expected submodules and records into a DevicePlan, and read_submodules works out
 * each submodule's data lengths and frame offsets. IoCheck::Impl::run finds the station with DCP,
 * sets its address if needed, connects over RPC and starts a cyclic thread that sends outputs,
 * takes inputs and answers alarms. It then writes the records, sends parameter end, waits for
 * application ready, holds the exchange and releases. The cyclic thread shares outputs, inputs,
 * counters and message lists with the run thread under the mutex m. Its messages reach on_step
 * only when the run thread flushes them.
 */
#include "iocheck/io_check.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "dcp/dcp_client.h"
#include "dcp/dcp_wire.h"
#include "iocheck/pnio_text.h"
#include "iocheck/udp_link.h"
#include "text/error.h"
#include "text/text_util.h"

namespace zv::iocheck {

namespace {

using Clock = std::chrono::steady_clock;
using Key = std::pair<std::uint16_t, std::uint16_t>;

// Big-endian read with no bounds check; every caller first checks that at+4 bytes exist.
std::uint32_t be32(const std::string& d, std::size_t at) {
    auto b = [&](std::size_t i) { return std::uint32_t(static_cast<std::uint8_t>(d[at + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}
std::uint16_t be16(const std::string& d, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(d[at]) << 8 | static_cast<std::uint8_t>(d[at + 1]));
}

std::string ip_text(const std::array<std::uint8_t, 4>& a) { return dcp::format_ipv4(a); }

std::uint32_t ip_value(const std::array<std::uint8_t, 4>& a) {
    return std::uint32_t(a[0]) << 24 | std::uint32_t(a[1]) << 16 | std::uint32_t(a[2]) << 8 | a[3];
}

// The submodules of the expected-submodule blocks with their data lengths, and
// where the IOCR lists put their data objects.
void read_submodules(DevicePlan& p) {
    // Each API entry of an expected-submodule block is 14 bytes: API number, slot at +4 and
    // submodule count at +12. Each submodule is 8 bytes: subslot at +0 and properties at +6. These
    // are followed by one 6-byte data description, or two when both low property bits are set. A
    // description of type 1 gives the input length and type 2 the output length. A slot and
    // subslot seen again keeps its first entry. Every loop stops as soon as the data is too short
    // for the next item.
    std::map<Key, std::size_t> at;
    for (const auto& e : p.expected) {
        const std::string& d = e.Data;
        std::size_t i = 0;
        for (int api = 0; api < e.NumerofApi && i + 14 <= d.size(); ++api) {
            const std::uint32_t api_no = be32(d, i);
            const std::uint16_t slot = be16(d, i + 4);
            const std::uint16_t nsub = be16(d, i + 12);
            i += 14;
            for (int s = 0; s < nsub && i + 8 <= d.size(); ++s) {
                SubmoduleData m;
                m.api = api_no;
                m.slot = slot;
                m.subslot = be16(d, i);
                const std::uint16_t props = be16(d, i + 6);
                i += 8;
                const int descriptions = (props & 3) == 3 ? 2 : 1;
                for (int k = 0; k < descriptions && i + 6 <= d.size(); ++k, i += 6) {
                    const std::uint16_t type = be16(d, i), len = be16(d, i + 2);
                    if (type == 1) m.in_length = len;
                    if (type == 2) m.out_length = len;
                }
                if (!at.count({slot, m.subslot})) {
                    at[{slot, m.subslot}] = p.submodules.size();
                    p.submodules.push_back(m);
                }
            }
        }
    }
    // IOCR API data per API: 4 bytes API number, a 2-byte count, then 6-byte entries of slot,
    // subslot and frame offset, then the IOCS list. Entries for submodules not in the plan are
    // ignored.
    auto place = [&](const TIOCR_API_Description& cr, bool input) {
        const std::string& d = cr.Data;
        std::size_t i = 0;
        for (int api = 0; api < cr.Num_Api && i + 6 <= d.size(); ++api) {
            i += 4;
            const std::uint16_t n = be16(d, i);
            i += 2;
            for (int k = 0; k < n && i + 6 <= d.size(); ++k, i += 6) {
                auto it = at.find({be16(d, i), be16(d, i + 2)});
                if (it == at.end()) continue;
                (input ? p.submodules[it->second].in_offset : p.submodules[it->second].out_offset) = be16(d, i + 4);
            }
            // Stops when no count of IOCS entries remains to skip.
            if (i + 2 > d.size()) break;
            i += 2 + 6 * std::size_t(be16(d, i));  // the IOCS entries
        }
    };
    place(p.input_cr, true);
    place(p.output_cr, false);
}

// The IOCS entries of a CR: where the consumer status of each submodule of
// the other direction lies.
std::vector<std::uint16_t> iocs_offsets(const TIOCR_API_Description& cr) {
    std::vector<std::uint16_t> out;
    const std::string& d = cr.Data;
    std::size_t i = 0;
    for (int api = 0; api < cr.Num_Api && i + 6 <= d.size(); ++api) {
        i += 4;
        i += 2 + 6 * std::size_t(be16(d, i));
        if (i + 2 > d.size()) break;
        const std::uint16_t n = be16(d, i);
        i += 2;
        for (int k = 0; k < n && i + 6 <= d.size(); ++k, i += 6) out.push_back(be16(d, i + 4));
    }
    return out;
}

// The real-time class a frame ID belongs to; bank 2 names no class, so its
// frame IDs decide.
std::uint32_t rt_class_of(std::uint16_t frame_id) {
    // Frame IDs 0x8000..0xBFFF give class 2; every other ID gives 1.
    if (frame_id >= 0x8000 && frame_id <= 0xBFFF) return 2;
    return 1;
}

// A cyclic frame's data is at least 40 bytes long.
std::uint16_t data_length(std::uint16_t len) { return std::max<std::uint16_t>(len, 40); }

}  // namespace

// which is tried first as a decimal device number (0 up to kProfinetDevices-1) and only then as a
// station name, so "3" always picks device 3. An empty which never matches a name. The name is
// read from a fixed byte array up to its first zero byte.
DevicePlan plan_device(const ProfinetTables& t, const std::string& which) {
    std::optional<std::size_t> index;
    auto name_of = [&](std::size_t i) {
        const auto& n = t.Rules[i].PROFINET_Device_Name;
        return std::string(reinterpret_cast<const char*>(n.data()), strnlen(reinterpret_cast<const char*>(n.data()), n.size()));
    };
    if (auto n = parse_decimal(which); n && *n >= 0 && *n < static_cast<long long>(kProfinetDevices)) {
        index = static_cast<std::size_t>(*n);
    } else {
        for (std::size_t i = 0; i < kProfinetDevices; ++i)
            if (!which.empty() && name_of(i) == which) {
                index = i;
                break;
            }
    }
    if (!index) throw Error("The project has no PROFINET device \"" + which + "\" (give its number from 0 or its name of station)");
    const std::size_t i = *index;
    const auto& rule = t.Rules[i];
    // At least two IOCR entries and one expected-submodule block are needed to connect.
    if (t.IOCR[i].Device_IOCR.size() < 2 || t.ESMB[i].Device_ESMB.empty())
        throw Error("Device " + std::to_string(i) + " has nothing to connect with in the compiled tables (no module with data, or its GSDML file is missing)");
    DevicePlan p;
    p.index = static_cast<int>(i);
    p.name_of_station = name_of(i);
    if (p.name_of_station.empty()) throw Error("Device " + std::to_string(i) + " has no name of station");
    p.ip = rule.IP_Address;
    p.local_index = rule.LocalIndex;
    // Time_Poll carries the send clock in its low 16 bits and the reduction in its high 16 bits.
    p.send_clock = static_cast<std::uint16_t>(rule.Time_Poll & 0xFFFF);
    p.reduction = static_cast<std::uint16_t>(rule.Time_Poll >> 16);
    p.len_in = rule.PROFINET_Len_In;
    p.len_out = rule.PROFINET_Len_Out;
    // IOCR 1 is the input CR; any other value is the output CR, and a later entry replaces an
    // earlier one of the same direction.
    for (const auto& cr : t.IOCR[i].Device_IOCR) (cr.IOCR == 1 ? p.input_cr : p.output_cr) = cr;
    p.expected = t.ESMB[i].Device_ESMB;
    p.records = t.Records[i].Device_Data;
    read_submodules(p);
    return p;
}

Cycle choose_cycle(std::uint16_t send_clock, std::uint16_t reduction, std::uint16_t factor,
                   const std::vector<int>& allowed) {
    // Both the reduction and the factor are treated as at least 1.
    Cycle c{send_clock, std::max<std::uint16_t>(reduction, 1), false};
    // The cycle stays as planned when cycle time times factor already reaches kHeldSpanMs, or when
    // no reductions are allowed.
    if (c.ms() * std::max<std::uint16_t>(factor, 1) >= kHeldSpanMs || allowed.empty()) return c;
    const int slowest = *std::max_element(allowed.begin(), allowed.end());
    // The reduction only grows, to the largest allowed value. Example: planned 4 with allowed {8,
    // 16, 32} becomes 32 and is marked slowed; with allowed {2, 4} it stays 4.
    if (slowest > c.reduction && slowest <= 0xFFFF) {
        c.reduction = static_cast<std::uint16_t>(slowest);
        c.slowed = true;
    }
    return c;
}

// Each given output must belong to a submodule with output length and a frame offset; data longer
// than that length throws. Shorter data is padded with zeros, e.g. out_length 4 and {1,2} become
// {1,2,0,0}.
void check_outputs(const DevicePlan& plan, std::map<Key, Bytes>& outputs) {
    // Not a structured binding: clang 14 cannot capture one in the lambda below.
    for (auto& entry : outputs) {
        const Key& key = entry.first;
        Bytes& data = entry.second;
        const auto it = std::find_if(plan.submodules.begin(), plan.submodules.end(), [&](const SubmoduleData& s) {
            return s.slot == key.first && s.subslot == key.second && s.out_length > 0 && s.out_offset;
        });
        const std::string place = std::to_string(key.first) + "." + std::to_string(key.second);
        if (it == plan.submodules.end()) throw Error("Slot " + place + " has no output data in the project");
        if (data.size() > it->out_length)
            throw Error("The output of " + place + " takes " + std::to_string(it->out_length) + " bytes, " +
                        std::to_string(data.size()) + " were given");
        data.resize(it->out_length, 0);
    }
}

namespace {

// Walks the same layout as read_submodules. Without a subslot it returns the module ident at +6 of
// the slot's API entry; with one it returns the submodule ident at +2 of the matching submodule.
// Returns 0 when nothing matches.
std::uint32_t expected_ident(const DevicePlan& plan, std::uint16_t slot, std::optional<std::uint16_t> subslot) {
    for (const auto& e : plan.expected) {
        const std::string& d = e.Data;
        std::size_t i = 0;
        for (int api = 0; api < e.NumerofApi && i + 14 <= d.size(); ++api) {
            const std::uint16_t s = be16(d, i + 4);
            const std::uint32_t mod = be32(d, i + 6);
            const std::uint16_t nsub = be16(d, i + 12);
            i += 14;
            if (s == slot && !subslot) return mod;
            for (int k = 0; k < nsub && i + 8 <= d.size(); ++k) {
                if (s == slot && subslot && be16(d, i) == *subslot) return be32(d, i + 2);
                const std::uint16_t props = be16(d, i + 6);
                // Skips the submodule's 8 bytes plus one or two 6-byte data descriptions, decided
                // by the low property bits as in read_submodules.
                i += 8 + 6 * std::size_t((props & 3) == 3 ? 2 : 1);
            }
        }
    }
    return 0;
}

}  // namespace

// Texts are table entries filled with slot, subslot and idents as hex. A module in state 2 gets no
// line of its own, but its submodules are still examined. A submodule whose ident matches gets a
// line only when its state words are not empty. Lines that end up with no text are dropped.
std::vector<DiffLine> describe_differences(const ModuleDiff& diff, const DevicePlan& plan, const StringTable& texts) {
    auto T = [&](int n, std::initializer_list<std::string_view> v) { return format_args(texts[n], v); };
    std::vector<DiffLine> out;
    for (const auto& mod : diff.modules) {
        const std::string slot = std::to_string(mod.slot);
        const std::uint32_t want = expected_ident(plan, mod.slot, std::nullopt);
        DiffLine l{mod.api, mod.slot, std::nullopt, want, mod.ident, {}};
        if (mod.state == 0) l.text = T(3315, {slot, hex32(want)});
        else if (mod.state == 1) l.text = T(3316, {slot, hex32(want), hex32(mod.ident)});
        else if (mod.state == 3) l.text = T(3317, {slot, hex32(want), hex32(mod.ident)});
        else if (mod.state != 2) l.text = T(3321, {slot, "-", module_state_word(mod.state)});
        if (!l.text.empty()) out.push_back(l);
        if (mod.state == 0) continue;  // its submodules are missing with it
        for (const auto& sub : mod.submodules) {
            const std::string subslot = std::to_string(sub.subslot);
            const std::uint32_t want_sub = expected_ident(plan, mod.slot, sub.subslot);
            DiffLine d{mod.api, mod.slot, sub.subslot, want_sub, sub.ident, {}};
            switch (submodule_ident(sub.state)) {
                case SubmoduleIdent::Missing: d.text = T(3318, {slot, subslot, hex32(want_sub)}); break;
                case SubmoduleIdent::Wrong: d.text = T(3319, {slot, subslot, hex32(want_sub), hex32(sub.ident)}); break;
                case SubmoduleIdent::Substitute:
                    d.text = T(3320, {slot, subslot, hex32(want_sub), hex32(sub.ident)});
                    break;
                case SubmoduleIdent::Ok:
                    if (auto w = submodule_state_words(sub.state); !w.empty()) d.text = T(3321, {slot, subslot, w});
                    break;
            }
            if (!d.text.empty()) out.push_back(d);
        }
    }
    return out;
}

std::optional<std::uint32_t> address_for(const dcp::NetInterface& i, const std::array<std::uint8_t, 4>& device) {
    const std::uint32_t dev = ip_value(device);
    for (const auto& a : i.addresses) {
        const auto slash = a.find('/');
        std::array<std::uint8_t, 4> addr{};
        const auto prefix = slash == std::string::npos ? std::nullopt : parse_decimal(a.substr(slash + 1));
        if (!prefix || *prefix < 0 || *prefix > 32 || IP_Address_To_Bytes(a.substr(0, slash), addr)) continue;
        // Prefix 0 is special-cased because shifting a 32-bit value by 32 is undefined.
        const std::uint32_t mask = *prefix == 0 ? 0 : ~std::uint32_t(0) << (32 - *prefix);
        const std::uint32_t v = ip_value(addr);
        // An address equal to the device's own is not used.
        if ((v & mask) == (dev & mask) && v != dev) return v;
    }
    return std::nullopt;
}

// Needs every step reached, no refusal, no differences, no alarms, no exchange failure and at
// least one input frame. An empty record list does not prevent acceptance.
bool IoCheckReport::accepted() const {
    if (!connected || !parameter_end || !application_ready || !released || !refusal.empty()) return false;
    // A frame missed now and then is said, but is no refusal; a stopped
    // exchange, a bad provider status or an ended relation is.
    if (!differences.empty() || !alarms.empty() || !exchange_failed.empty() || frames_in == 0) return false;
    return std::all_of(records.begin(), records.end(), [](const RecordResult& r) { return r.accepted; });
}

// ---------------------------------------------------------------------------

struct IoCheck::Impl {
    DevicePlan plan;
    IoCheckOptions opt;
    const StringTable& texts;
    // Set by stop() from another thread; the waits, record writing and the application-ready loop
    // check it.
    std::atomic<bool> stopping{false};

    // Shared with the cyclic thread.
    mutable std::mutex m;
    // Keyed by slot and subslot; written by run and set_output, read by the cyclic thread on each
    // frame.
    std::map<Key, Bytes> outputs;
    std::vector<InputSeen> inputs;
    std::vector<std::string> events;  // alarms and frame problems for the step list
    std::vector<std::string> alarms, frame_problems, failures;
    int frames_in = 0, frames_out = 0, missed = 0;
    // Set when the device closes the alarm channel; it silences the watchdog and ends the wait for
    // application ready.
    std::atomic<bool> device_ended{false};
    std::atomic<bool> releasing{false};  // what the device does after our release is no fault

    std::unique_ptr<dcp::DcpWire> wire;
    Mac own_mac{}, device_mac{};
    Cycle cycle;
    std::uint16_t output_frame_id = 0, input_frame_id = 0;
    std::uint16_t device_alarm_ref = 0;
    // Sent as the controller's alarm reference in the connect; alarm frames addressed to any other
    // reference are ignored.
    static constexpr std::uint16_t kOwnAlarmRef = 1;

    // Called on the run thread only, as each step is recorded.
    std::function<void(const std::string&)> on_step;
    IoCheckReport rep;

    Impl(DevicePlan p, IoCheckOptions o, const StringTable& t) : plan(std::move(p)), opt(std::move(o)), texts(t) {}

    std::string T(int n, std::initializer_list<std::string_view> v = {}) const { return format_args(texts[n], v); }
    void step(const std::string& s) {
        rep.steps.push_back(s);
        if (on_step) on_step(s);
    }
    // The list is swapped out under the lock and the steps run after it is released, so an on_step
    // callback never holds m while set_output or live_inputs wait for it.
    void flush_events() {
        std::vector<std::string> e;
        {
            std::lock_guard<std::mutex> g(m);
            e.swap(events);
        }
        for (auto& s : e) step(s);
    }
    // Wakes every 20 ms to check stopping and to pass the cyclic thread's messages on.
    bool wait_ms(int ms) {  // false when stopped
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            if (stopping) return false;
            flush_events();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return !stopping;
    }

    // --- cyclic exchange ---------------------------------------------------

    Bytes output_c_sdu() {
        // The buffer is at least 40 bytes. Each submodule's output goes at its offset with a good
        // status byte right after it. Example: offset 10 and length 2 fill bytes 10..11 and put
        // the status at 12. A submodule whose status byte would not fit is skipped; a missing
        // output stays zero.
        Bytes c(data_length(plan.len_out), 0);
        std::lock_guard<std::mutex> g(m);
        for (const auto& s : plan.submodules) {
            if (!s.out_offset) continue;
            const std::size_t at = *s.out_offset;
            if (at + s.out_length >= c.size()) continue;
            auto it = outputs.find({s.slot, s.subslot});
            if (it != outputs.end()) std::copy(it->second.begin(), it->second.end(), c.begin() + static_cast<long>(at));
            c[at + s.out_length] = kIoxsGood;
        }
        // Consumer status bytes for the device's input submodules are also set good, at the
        // offsets in the output CR's IOCS list.
        for (std::uint16_t at : iocs_offsets(plan.output_cr))
            if (at < c.size()) c[at] = kIoxsGood;
        return c;
    }

    // Called from the cyclic thread for every accepted input frame. The find always succeeds,
    // because inputs holds only submodules that start_cyclic took from the plan with an input
    // offset.
    void take_input(const CyclicData& d) {
        std::lock_guard<std::mutex> g(m);
        ++frames_in;
        for (auto& in : inputs) {
            const auto& s = *std::find_if(plan.submodules.begin(), plan.submodules.end(), [&](const SubmoduleData& x) {
                return x.slot == in.slot && x.subslot == in.subslot;
            });
            const std::size_t at = *s.in_offset;
            if (at + s.in_length >= d.c_sdu.size()) continue;
            Bytes now(d.c_sdu.begin() + static_cast<long>(at), d.c_sdu.begin() + static_cast<long>(at + s.in_length));
            const std::uint8_t iops = d.c_sdu[at + s.in_length];
            // The first frame's data is kept as the first value; on later frames only changes from
            // the previous frame are counted.
            if (in.first.empty() && in.iops_seen.empty()) in.first = now;
            else if (now != in.last) ++in.changes;
            in.last = now;
            in.iops = iops;
            if (std::find(in.iops_seen.begin(), in.iops_seen.end(), iops) == in.iops_seen.end())
                in.iops_seen.push_back(iops);
        }
    }

    // Runs on the cyclic thread. An error PDU ends the exchange unless a release is under way,
    // with the reason taken from its first four status bytes when present. A data PDU is first
    // acknowledged at transport level. Only when it holds an alarm notification is an alarm
    // acknowledgement then sent as a data PDU with the next send sequence.
    void handle_alarm(const RtFrame& f) {
        auto pdu = read_rta(f);
        if (!pdu || pdu->dst_ref != kOwnAlarmRef) return;
        if (pdu->type == kRtaErr) {
            if (releasing) return;
            std::lock_guard<std::mutex> g(m);
            std::string why = "alarm channel closed";
            if (pdu->var.size() >= 4) {
                std::array<std::uint8_t, 4> st{pdu->var[0], pdu->var[1], pdu->var[2], pdu->var[3]};
                why = status_text(st);
            }
            device_ended = true;
            frame_problems.push_back(T(3336, {why}));
            failures.push_back(frame_problems.back());
            events.push_back(frame_problems.back());
            return;
        }
        if (pdu->type != kRtaData) return;
        // A transport acknowledgement first, then the alarm acknowledgement.
        RtaPdu ack;
        ack.dst_ref = device_alarm_ref;
        ack.src_ref = kOwnAlarmRef;
        ack.type = kRtaAck;
        ack.flags = 0x01;
        // Until an alarm acknowledgement has been sent, this is the initial 0xFFFF.
        ack.send_seq = alarm_send_seq;
        ack.ack_seq = pdu->send_seq;
        wire->send(rta_frame(device_mac, own_mac, f.frame_id, ack));
        auto a = read_alarm_notification(pdu->var);
        if (!a) return;
        RtaPdu data = ack;
        data.type = kRtaData;
        data.flags = 0x11;  // window 1, acknowledgement wanted
        // The sequence wraps at 15 bits; the first acknowledgement gets (0xFFFF + 1) & 0x7FFF = 0.
        alarm_send_seq = static_cast<std::uint16_t>((alarm_send_seq + 1) & 0x7FFF);
        data.send_seq = alarm_send_seq;
        data.var = alarm_ack_block(*a);
        wire->send(rta_frame(device_mac, own_mac, f.frame_id, data));
        std::lock_guard<std::mutex> g(m);
        std::string detail = "specifier " + hex_bytes(Bytes{static_cast<std::uint8_t>(a->specifier >> 8),
                                                            static_cast<std::uint8_t>(a->specifier)}, "");
        if (!a->user_data.empty()) detail += ", data " + hex_bytes(a->user_data);
        alarms.push_back(T(3330, {std::to_string(a->slot), std::to_string(a->subslot), alarm_type_word(a->alarm_type),
                                  detail}));
        events.push_back(alarms.back());
    }
    // Starts at 0xFFFF so the first data PDU sent carries sequence 0.
    std::uint16_t alarm_send_seq = 0xFFFF;

    void cyclic_loop() {
        using namespace std::chrono;
        // Sends an output frame each period and waits for frames in between, for as long as the
        // period leaves.
        const auto period = duration_cast<Clock::duration>(duration<double, std::milli>(cycle.ms()));
        // The watchdog span is the period times the input CR's watchdog ratio, with a ratio of at
        // least 1.
        const auto watchdog = period * std::max<int>(plan.input_cr.WatchDogRatio, 1);
        // Each frame advances the cycle counter by send clock times reduction, e.g. 32 × 4 = 128,
        // wrapping at 16 bits.
        const std::uint16_t step_counter = static_cast<std::uint16_t>(cycle.send_clock * cycle.reduction);
        std::uint16_t counter = 0;
        auto next = Clock::now();
        auto last_in = Clock::now();
        bool seen = false, starving = false;
        std::optional<std::uint16_t> last_counter;
        while (!stop_cyclic) {
            const auto now = Clock::now();
            if (now >= next) {
                counter = static_cast<std::uint16_t>(counter + step_counter);
                wire->send(cyclic_frame(device_mac, own_mac, output_frame_id, output_c_sdu(), counter));
                {
                    std::lock_guard<std::mutex> g(m);
                    ++frames_out;
                }
                next += period;
                if (next < now) next = now + period;  // fell behind: no burst to catch up
            }
            // Armed only after the first input frame. It reports once per gap and re-arms when a
            // frame arrives; nothing is reported after the device ended or during release.
            if (seen && !starving && now - last_in > watchdog && !device_ended && !releasing) {
                starving = true;
                std::lock_guard<std::mutex> g(m);
                frame_problems.push_back(
                    T(3332, {std::to_string(duration_cast<milliseconds>(now - last_in).count())}));
                failures.push_back(frame_problems.back());
                events.push_back(frame_problems.back());
            }
            const auto left = duration_cast<milliseconds>(next - Clock::now()).count();
            auto frame = wire->receive(static_cast<int>(std::max<long long>(left, 0)));
            if (!frame) continue;
            auto f = read_rt_frame(frame->data(), frame->size());
            if (!f || f->dst != own_mac) continue;
            if (f->frame_id == kFrameAlarmHigh || f->frame_id == kFrameAlarmLow) {
                handle_alarm(*f);
                continue;
            }
            if (f->frame_id != input_frame_id || f->src != device_mac) continue;
            auto d = read_cyclic(*f);
            if (!d) continue;
            if (last_counter) {
                // The 16-bit subtraction handles counter wrap. Example: step 128 and delta 384
                // count 2 missed frames.
                const std::uint16_t delta = static_cast<std::uint16_t>(d->cycle_counter - *last_counter);
                // A step of zero would divide by zero, so no frames are counted missed then.
                if (step_counter && delta > step_counter) {
                    std::lock_guard<std::mutex> g(m);
                    missed += delta / step_counter - 1;
                }
            }
            last_counter = d->cycle_counter;
            last_in = Clock::now();
            seen = true;
            starving = false;
            take_input(*d);
        }
    }
    std::atomic<bool> stop_cyclic{false};
    std::thread cyclic;

    // The input list is built before the thread starts, from submodules with an input offset and
    // length.
    void start_cyclic() {
        for (const auto& s : plan.submodules)
            if (s.in_offset && s.in_length > 0) inputs.push_back(InputSeen{s.slot, s.subslot, {}, {}, 0, 0, {}});
        cyclic = std::thread([this] {
            try {
                cyclic_loop();
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> g(m);
                frame_problems.push_back(e.what());
                failures.push_back(e.what());
                events.push_back(e.what());
            }
        });
    }
    // Can be called more than once: the destructor, run and run's exception path all call it, and
    // only the first call joins.
    void stop_cyclic_thread() {
        stop_cyclic = true;
        if (cyclic.joinable()) cyclic.join();
    }

    // --- RPC ---------------------------------------------------------------

    std::unique_ptr<UdpLink> udp;
    std::uint32_t device_ip = 0;
    Uuid activity{}, object{}, ar_uuid{};
    std::uint16_t session_key = 1;
    std::uint32_t sequence = 0;
    std::uint32_t boot_time = 0;
    bool app_ready = false;
    static constexpr std::uint32_t kArgsMaximum = 4096;

    // Answers the device's own calls (application ready) as they come.
    void serve(const Bytes& packet, const RpcHeader& h, std::uint16_t from_port) {
        if (h.type != kRpcRequest || h.interface != kControllerInterface) return;
        auto blocks = read_ndr_request(Bytes(packet.begin() + kRpcHeaderSize, packet.begin() + kRpcHeaderSize + h.body_length),
                                       h.little_endian);
        std::array<std::uint8_t, 4> status{};
        Bytes answer;
        auto c = blocks ? read_control_block(*blocks) : std::nullopt;
        if (h.opnum == kOpControl && c && c->type == kBlockAppReadyReq && c->ar_uuid == ar_uuid &&
            (c->command & kControlAppReady)) {
            app_ready = true;
            answer = control_block(kBlockAppReadyRes, ar_uuid, c->session_key, kControlDone);
            // What the device plugged after the connect comes with its ready.
            if (auto a = read_connect_answer(*blocks); a.diff) read_differences(*a.diff);
        } else {
            status = {0xDD, 0x81, 0x16, 0x05};  // not an application-ready of our connection
        }
        RpcHeader r = h;
        r.type = kRpcResponse;
        r.flags1 = 0x0A;  // last fragment, no acknowledgement wanted
        r.flags2 = 0;
        r.little_endian = true;
        udp->send(device_ip, from_port, rpc_packet(r, ndr_response(status, answer, kArgsMaximum)));
    }

    // One call: the request, asked again while no answer comes. Nothing when
    // the device never answered.
    std::optional<NdrResponse> call(std::uint16_t opnum, const Bytes& blocks, int attempts, std::string& problem,
                                    int wait_ms = 0) {
        RpcHeader h;
        h.type = kRpcRequest;
        h.flags1 = 0x20;  // idempotent
        h.object = object;
        h.interface = kDeviceInterface;
        h.activity = activity;
        h.boot_time = boot_time;
        h.sequence = sequence++;
        h.opnum = opnum;
        const Bytes packet = rpc_packet(h, ndr_request(blocks, kArgsMaximum));
        for (int a = 0; a < attempts; ++a) {
            udp->send(device_ip, kRpcPort, packet);
            const auto end = Clock::now() + std::chrono::milliseconds(wait_ms ? wait_ms : opt.answer_ms);
            while (Clock::now() < end) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
                // Waits at least 1 ms so a nearly spent window still polls once.
                auto got = udp->receive(static_cast<int>(std::max<long long>(left, 1)));
                if (!got || got->from != device_ip) continue;
                auto rh = read_rpc_header(got->data);
                if (!rh) continue;
                if (rh->type == kRpcRequest) {
                    serve(got->data, *rh, got->port);
                    continue;
                }
                if (rh->activity != activity || rh->sequence != h.sequence) continue;
                const Bytes body(got->data.begin() + kRpcHeaderSize, got->data.begin() + kRpcHeaderSize + rh->body_length);
                if (rh->type == kRpcFault || rh->type == kRpcReject) {
                    problem = "RPC " + std::string(rh->type == kRpcFault ? "fault" : "reject") + " " + hex_bytes(body);
                    return std::nullopt;
                }
                if (rh->type != kRpcResponse) continue;
                auto r = read_ndr_response(body, rh->little_endian);
                if (!r) {
                    problem = T(3338, {"NDR " + hex_bytes(body)});
                    return std::nullopt;
                }
                return r;
            }
        }
        problem.clear();  // no answer at all
        return std::nullopt;
    }

    // --- the steps -----------------------------------------------------------

    Bytes connect_blocks() {
        ArParams ar;
        ar.ar_uuid = ar_uuid;
        ar.session_key = session_key;
        ar.controller_mac = own_mac;
        // Bank 2 does not carry the controller's own identity: it makes one.
        ar.controller_object = pnio_object_uuid(1, 0x0001, 0xFFFF);
        ar.station_name = "zevirovave-io-check";
        Bytes b = ar_block(ar);
        for (const auto* cr : {&plan.input_cr, &plan.output_cr}) {
            IocrParams p;
            p.type = cr->IOCR;
            p.reference = cr->IOCR;
            p.frame_id = cr->FrameID;
            // Both CRs take their class from the input CR's frame ID.
            p.rt_class = rt_class_of(plan.input_cr.FrameID);
            p.data_length = data_length(cr->IOCR == 1 ? plan.len_in : plan.len_out);
            p.send_clock = cycle.send_clock;
            p.reduction = cycle.reduction;
            p.watchdog = cr->WatchDogRatio;
            p.data_hold = cr->DataHoldFactor;
            p.tag_header = cr->IOCRTagHeader;
            p.num_api = cr->Num_Api;
            p.api_data = cr->Data;
            const Bytes x = iocr_block(p);
            b.insert(b.end(), x.begin(), x.end());
        }
        // Nor the alarm relation: the controller makes its own.
        const Bytes alarm = alarm_cr_block(kOwnAlarmRef, 200);
        b.insert(b.end(), alarm.begin(), alarm.end());
        for (const auto& e : plan.expected) {
            if (e.NumerofApi == 0) continue;
            const Bytes x = expected_submodule_block(e.NumerofApi, e.Data);
            b.insert(b.end(), x.begin(), x.end());
        }
        return b;
    }

    void read_differences(const ModuleDiff& diff) {
        auto lines = describe_differences(diff, plan, texts);
        for (auto& d : lines) {
            step(d.text);
            rep.differences.push_back(std::move(d));
        }
    }

    // Any failure sets the report's refusal and stops the run before the cyclic exchange starts.
    // The input frame ID comes from the plan, the output frame ID and the device's alarm reference
    // from the answer.
    bool connect() {
        std::string problem;
        // A connect asked again while the first is still on its way (the first
        // waits for the address to resolve) may end the relation it made: so
        // the wait is long and there are few attempts.
        const int wait = 3 * opt.answer_ms;
        auto r = call(kOpConnect, connect_blocks(), 2, problem, wait);
        if (!r) {
            rep.refusal = problem.empty() ? T(3312, {"2", std::to_string(wait)}) : T(3313, {problem});
            step(rep.refusal);
            return false;
        }
        if (r->status != std::array<std::uint8_t, 4>{}) {
            rep.refusal = T(3313, {status_text(r->status)});
            step(rep.refusal);
            return false;
        }
        ConnectAnswer a = read_connect_answer(r->blocks);
        if (!a.problem.empty() || !a.have_input_cr || !a.have_output_cr || !a.device_mac) {
            rep.refusal = T(3338, {a.problem.empty() ? "no ARBlockRes or IOCRBlockRes" : a.problem});
            step(rep.refusal);
            return false;
        }
        device_mac = *a.device_mac;
        input_frame_id = plan.input_cr.FrameID;
        output_frame_id = a.output_frame_id;
        device_alarm_ref = a.device_alarm_reference;
        rep.connected = true;
        step(T(3314));
        if (a.diff) read_differences(*a.diff);
        return true;
    }

    // Records are written in plan order, each with up to 3 attempts and its own sequence number.
    // An error status of the RPC takes precedence over the write block's status. A record counts
    // only when the status is all zero and the answer held a write result. Once stopping is set
    // the remaining records are not written or reported.
    void write_records() {
        std::uint16_t seq = 0;
        for (const auto& rec : plan.records) {
            if (stopping) return;
            RecordResult res{rec.API, rec.Slot, rec.Subslot, rec.Index, rec.Len, false, {}, {}};
            const std::string idx = std::to_string(rec.Index), slot = std::to_string(rec.Slot),
                              sub = std::to_string(rec.Subslot), len = std::to_string(rec.Len);
            WriteParams w{seq++, ar_uuid, rec.API, rec.Slot, rec.Subslot, rec.Index, rec.Data};
            std::string problem;
            auto r = call(kOpWrite, write_block(w), 3, problem);
            if (!r) {
                res.text = problem.empty() ? T(3324, {idx, slot, sub, len}) : T(3323, {idx, slot, sub, len, problem});
            } else {
                WriteAnswer wa = read_write_answer(r->blocks);
                res.status = r->status != std::array<std::uint8_t, 4>{} ? r->status : wa.status;
                res.accepted = res.status == std::array<std::uint8_t, 4>{} && wa.found;
                res.text = res.accepted ? T(3322, {idx, slot, sub, len})
                                        : T(3323, {idx, slot, sub, len, status_text(res.status)});
            }
            rep.records.push_back(res);
            step(res.text);
            flush_events();
        }
    }

    // The refusal names the device status, else the call's problem, else text 3337 when nothing
    // answered.
    bool parameter_end() {
        std::string problem;
        auto r = call(kOpControl, control_block(kBlockPrmEndReq, ar_uuid, session_key, kControlPrmEnd), 3, problem);
        if (!r || r->status != std::array<std::uint8_t, 4>{}) {
            rep.refusal = T(3326, {r ? status_text(r->status) : problem.empty() ? T(3337) : problem});
            step(rep.refusal);
            return false;
        }
        rep.parameter_end = true;
        step(T(3325));
        return true;
    }

    // Polls UDP every 50 ms and hands device requests to serve, which sets app_ready. When the
    // wait ends because of stop() or a closed alarm channel, no refusal is written.
    bool wait_application_ready(int seconds) {
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (!app_ready && Clock::now() < end && !stopping && !device_ended) {
            auto got = udp->receive(50);
            flush_events();
            if (!got || got->from != device_ip) continue;
            if (auto h = read_rpc_header(got->data)) serve(got->data, *h, got->port);
        }
        if (!app_ready) {
            if (!stopping && !device_ended) {
                rep.refusal = T(3328, {std::to_string(seconds)});
                step(rep.refusal);
            }
            return false;
        }
        rep.application_ready = true;
        step(T(3327));
        return true;
    }

    // A failed release is only reported as a step; released stays false, so accepted() fails.
    void release() {
        std::string problem;
        auto r = call(kOpRelease, control_block(kBlockReleaseReq, ar_uuid, session_key, kControlRelease), 2, problem);
        if (r && r->status == std::array<std::uint8_t, 4>{}) {
            rep.released = true;
            step(T(3333));
        } else {
            step(T(3334, {r ? status_text(r->status) : problem.empty() ? T(3337) : problem}));
        }
    }

    // Each call starts a fresh report. The cycle is chosen with the smaller of the input CR's
    // data-hold factor and watchdog ratio as its factor.
    IoCheckReport run() {
        rep = IoCheckReport{};
        rep.device_index = plan.index;
        rep.name_of_station = plan.name_of_station;
        rep.ip = ip_text(plan.ip);
        device_ip = ip_value(plan.ip);
        cycle = choose_cycle(plan.send_clock, plan.reduction,
                             std::min(plan.input_cr.DataHoldFactor, plan.input_cr.WatchDogRatio),
                             opt.allowed_reductions);
        rep.cycle = cycle;
        step(T(3305, {std::to_string(plan.index), plan.name_of_station, rep.ip, opt.interface}));

        // Only from an address of the device's own subnet: nothing is routed.
        std::optional<std::uint32_t> own_ip;
        // If several listed interfaces share the name, the last one decides.
        for (const auto& i : dcp::list_interfaces())
            if (i.name == opt.interface) own_ip = address_for(i, plan.ip);
        if (!own_ip) throw Error(T(3306, {opt.interface, rep.ip}));
        wire = dcp::open_packet_wire(opt.interface);
        own_mac = wire->own_mac();

        step(T(3307, {plan.name_of_station}));
        std::optional<dcp::DeviceInfo> found;
        {
            dcp::DcpClient client(*wire);
            for (auto& d : client.identify_all(opt.find_ms).devices)
                if (d.name_of_station && *d.name_of_station == plan.name_of_station && !found) found = d;
            if (!found) {
                rep.refusal = T(3308, {plan.name_of_station, format_seconds(opt.find_ms)});
                step(rep.refusal);
                return rep;
            }
            rep.found = true;
            rep.mac = dcp::format_mac(found->mac);
            const std::string has = found->ip ? ip_text(found->ip->address) : "0.0.0.0";
            step(T(3309, {plan.name_of_station, has, rep.mac}));
            if (!found->ip || found->ip->address != plan.ip) {
                step(T(3310, {has, rep.ip}));
                client.set_ip(found->mac, rep.ip, opt.mask, opt.gateway, false);
            }
        }
        device_mac = found->mac;
        // A missing device or vendor ID counts as 0. Fresh activity and AR UUIDs are made for
        // every run.
        object = pnio_object_uuid(plan.local_index, found->device_id.value_or(0), found->vendor_id.value_or(0));
        activity = random_uuid();
        ar_uuid = random_uuid();
        session_key = 1;
        udp = std::make_unique<UdpLink>(*own_ip, kRpcPort, opt.interface);

        if (cycle.slowed)
            step(T(3335, {format_ms(Cycle{plan.send_clock, plan.reduction, false}.ms()), format_ms(cycle.ms()),
                          std::to_string(cycle.reduction)}));
        step(T(3311, {format_ms(cycle.ms())}));
        if (!connect()) return rep;
        {
            std::lock_guard<std::mutex> g(m);
            // The option outputs replace anything given through set_output before this point.
            outputs = opt.outputs;
        }
        start_cyclic();
        write_records();
        // Short-circuits: parameter end is sent only if not stopped, and the ready wait runs only
        // after it succeeded.
        bool ok = !stopping && parameter_end() && wait_application_ready(10);
        if (ok) {
            step(T(3329, {std::to_string(opt.seconds)}));
            if (!wait_ms(opt.seconds * 1000)) step(T(3343));
        }
        // Set before the release so that the device closing the alarm channel or stopping its
        // frames is not recorded as a fault.
        releasing = true;
        release();
        stop_cyclic_thread();
        flush_events();
        std::vector<std::string> late;  // what the frames showed over the whole run joins the steps too
        {
            // The cyclic thread has ended; the lock is for the window's readers.
            std::lock_guard<std::mutex> g(m);
            rep.alarms = alarms;
            rep.frame_problems = frame_problems;
            rep.exchange_failed = failures;
            rep.frames_in = frames_in;
            rep.frames_out = frames_out;
            rep.frames_missed = missed;
            rep.inputs = inputs;
            // Added only after the thread has ended, so they cover the whole run.
            if (missed > 0) late.push_back(T(3331, {std::to_string(missed)}));
            if (ok && frames_in == 0) late.push_back(T(3342));
            // An input whose last status byte was not good is a failure, but only if at least one
            // frame was seen for it.
            for (const auto& in : inputs)
                if (in.iops != kIoxsGood && !in.iops_seen.empty()) {
                    late.push_back(
                        T(3341, {std::to_string(in.slot), std::to_string(in.subslot), hex_bytes(&in.iops, 1)}));
                    rep.exchange_failed.push_back(late.back());
                }
            for (const auto& s : plan.submodules) {
                if (!s.out_offset || s.out_length == 0) continue;
                auto it = outputs.find({s.slot, s.subslot});
                // Submodules without given output are reported with zeros of their output length.
                rep.outputs.push_back({s.slot, s.subslot, it != outputs.end() ? it->second : Bytes(s.out_length, 0)});
            }
        }
        for (const auto& l : late) {
            rep.frame_problems.push_back(l);
            step(l);
        }
        return rep;
    }

    // Whole values print without decimals, others with 3 significant digits: 1.0 gives "1", 0.25
    // gives "0.25", 31.25 gives "31.3".
    static std::string format_ms(double ms) {
        char buf[32];
        std::snprintf(buf, sizeof buf, ms == static_cast<long long>(ms) ? "%.0f" : "%.3g", ms);
        return buf;
    }
    static std::string format_seconds(int ms) { return format_ms(ms / 1000.0); }
};

IoCheck::IoCheck(DevicePlan plan, IoCheckOptions options, const StringTable& texts)
    : impl_(std::make_unique<Impl>(std::move(plan), std::move(options), texts)) {}

// Joins the cyclic thread so it never runs on a destroyed Impl.
IoCheck::~IoCheck() { impl_->stop_cyclic_thread(); }

IoCheckReport IoCheck::run(const std::function<void(const std::string&)>& on_step) {
    impl_->on_step = on_step;
    try {
        return impl_->run();
    } catch (...) {
        // The thread is stopped before the exception leaves run, so no exchange outlives a failed
        // check.
        impl_->stop_cyclic_thread();
        throw;
    }
}

// Only sets the flag; run notices it at its next wait or record and then releases the device.
void IoCheck::stop() { impl_->stopping = true; }

// Takes effect on the next output frame the cyclic thread builds.
void IoCheck::set_output(std::uint16_t slot, std::uint16_t subslot, const Bytes& data) {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->outputs[{slot, subslot}] = data;
}

// Returns a copy taken under the lock, so it can be called while the check runs.
std::vector<InputSeen> IoCheck::live_inputs() const {
    std::lock_guard<std::mutex> g(impl_->m);
    return impl_->inputs;
}

}  // namespace zv::iocheck
