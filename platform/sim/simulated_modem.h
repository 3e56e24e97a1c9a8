#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvelin::sim {

// A ZTE-like USB stick's AT port: an AT interpreter with state, framing its replies as the
// real device does. Time is handed in by the caller (virtual in tests and the demo, the real
// clock in korvelin-modem-sim), so the class itself never sleeps or reads a clock.
//
// Host side: receive() takes the bytes the host wrote; replies become output chunks due at
// a time; takeDue() hands out the chunks whose time has come, each one a separate read.
class SimulatedModem {
public:
    SimulatedModem();

    // --- host side ---
    void receive(std::string_view bytes, std::int64_t nowMs);
    // Earliest time at which an output chunk is due, if any is queued.
    std::optional<std::int64_t> nextDue() const;
    // The chunks due at nowMs, oldest first; each is delivered to the host as one read.
    std::vector<std::string> takeDue(std::int64_t nowMs);
    // Called whenever a chunk is queued, with its due time (lets a host schedule a wake-up).
    void setOutputScheduled(std::function<void(std::int64_t dueMs)> callback);

    // --- state ---
    enum class SimState { Ready, AskingPin, AskingPuk, Absent };
    void setPin(std::string pin);                 // also sets the SIM to ask for it when locked
    void setPinLock(bool on);                     // lock on: the SIM asks for the PIN at power-up
    void setSimState(SimState state);
    void setSignal(int rssi);                     // the first field of +CSQ
    void setOperator(std::string name);
    void setNetworkType(std::string type);        // "3G", "GPRS/EDGE", ...
    void setEcho(bool on);
    void setUssdAnswer(std::string code, std::string utf8Text);
    void addSms(std::string sender, std::string timestamp, std::string utf8Body, bool read);
    SimState simState() const;
    int pinAttemptsLeft() const;
    int pukAttemptsLeft() const;
    int radioMode() const;                        // the first AT+ZSNT field: 0 auto, 1 GSM, 2 WCDMA
    std::size_t smsCount() const;

    // --- fault controls ---
    void setLatency(int ms);                      // delay from a command line to its reply
    void setSplitReplies(bool on, int gapMs = 20); // each reply in two chunks, gapMs apart
    void injectUnsolicited(std::int64_t atMs, std::string line); // "\r\n<line>\r\n" at atMs
    void setSilent(bool on);                      // consumes commands, answers nothing
    void unplug();                                // the device is gone: writes fail
    bool plugged() const;

    // Every command line received, without its CR, in order (for tests and the transcript).
    const std::vector<std::string>& commandLog() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

} // namespace korvelin::sim
