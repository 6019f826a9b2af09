/*
 * Runs the reachability check and provides the steady clock it uses by default. Send_Ping sets the
 * host once, then sends one request per pass, each waiting up to 400 ms. It stops at two answers
 * or once more than 5000 ms have passed since the start. Exceptions end the check and are kept in
 * PingOutcome, together with any errno.
 */
#include "update/send_ping.h"

#include <chrono>
#include <exception>
#include <iostream>
#include <thread>

namespace zv {
namespace {

class SteadyClock : public Clock {
public:
    std::int64_t now_ms() override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void sleep_ms(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

}  // namespace

Clock& steady_clock_ms() {
    // The clock is made on first use and shared by all callers. steady_clock's epoch is arbitrary,
    // so only differences of now_ms mean anything.
    static SteadyClock c;
    return c;
}

void PingReply(int& ping_res, const EchoReply& reply) {
    ping_res = reply.bytes_received > 0 ? kPingAnswered : kPingNoAnswer;
}

PingOutcome Send_Ping(const std::string& address, int& ping_res, EchoClient& client, Clock& clock,
                      const std::function<void()>& process_messages) {
    PingOutcome out;
    ping_res = kPingNoEvent;
    const std::int64_t t0 = clock.now_ms();
    try {
        client.set_host(address);
        int answers = 0;
        for (;;) {
            const std::int64_t t1 = clock.now_ms();
            EchoReply reply = client.send(address, kPingReplyWaitMs);
            ++out.attempts;
            PingReply(ping_res, reply);
            while (ping_res == kPingNoEvent && clock.now_ms() - t1 <= kPingReplyWaitMs) {
                clock.sleep_ms(10);
                if (process_messages) process_messages();
            }
            if (ping_res == kPingAnswered) ++answers;
            // The two answers need not come in a row: answer, silence, answer also stops. When
            // time runs out first, answered reflects only the last reply, so an early answer
            // followed by silence gives false.
            if (answers >= 2) break;
            // If every reply wait runs its full 400 ms, the 13th attempt is about the first to end
            // past 5000 ms, at roughly 5200.
            if (clock.now_ms() - t0 > kPingLimitMs) break;
        }
        out.answered = ping_res == kPingAnswered;
    } catch (const std::exception& e) {
        out.answered = false;
        out.error = e.what();
        // Only an EchoError carries an errno; any other exception leaves error_code at 0.
        if (const auto* echo = dynamic_cast<const EchoError*>(&e)) out.error_code = echo->code;
        std::cerr << "Reachability check of " << address << " failed: " << e.what() << "\n";
    } catch (...) {
        out.answered = false;
        out.error = "unknown failure";
        std::cerr << "Reachability check of " << address << " failed\n";
    }
    out.ms = clock.now_ms() - t0;
    return out;
}

}  // namespace zv
