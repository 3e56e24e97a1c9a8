#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/serial_device.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/simulated_modem.h"

namespace korvelin::sim {

// The simulated machine's serial ports: port names known to it, each wired to a modem.
class SimSerialBus {
public:
    explicit SimSerialBus(SimClock& clock) : clock_(clock) {}
    void attach(const std::string& portName, SimulatedModem& modem) { ports_[portName] = &modem; }
    void detach(const std::string& portName) { ports_.erase(portName); }
    SimulatedModem* modem(const std::string& portName) const;
    SimClock& clock() const { return clock_; }

    // Exclusive opens held by any device on the bus.
    bool claim(const std::string& portName) { return held_.insert(portName).second; }
    void release(const std::string& portName) { held_.erase(portName); }
    bool held(const std::string& portName) const { return held_.count(portName) != 0; }

private:
    SimClock& clock_;
    std::map<std::string, SimulatedModem*> ports_;
    std::set<std::string> held_;
};

// One serial port handle on the simulated machine, with an in-process input queue: chunks
// from the modem pile up in it and one receive event, run while messages are processed,
// reports them all.
class SimSerialDevice : public SerialDevice {
public:
    explicit SimSerialDevice(SimSerialBus& bus) : bus_(bus) {}
    ~SimSerialDevice() override { close(); }

    int open(const std::string& portName) override;
    void close() override;
    bool isOpen() const override { return open_; }
    int write(const std::string& bytes) override;
    std::string read(int maxCount) override;
    int bytesWaiting() const override { return static_cast<int>(input_.size()); }
    int purge(bool input, bool output) override;
    bool probe(const std::string& devicePath) override;
    bool present(const std::string& devicePath) override;

    // Everything written since the port was made, as one text (tests assert on it).
    const std::string& written() const { return written_; }

private:
    void deliverAt(std::int64_t due);
    void deliverDue();

    SimSerialBus& bus_;
    SimulatedModem* modem_ = nullptr;
    std::string portName_;
    bool open_ = false;
    std::uint64_t session_ = 0; // bumps on every close, so stale deliveries are dropped
    bool receivePending_ = false;
    std::string input_;
    std::string written_;
};

} // namespace korvelin::sim
