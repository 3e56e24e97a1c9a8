#include "platform/sim/sim_serial.h"

namespace korvelin::sim {
namespace {

using namespace win_error;

} // namespace

SimulatedModem* SimSerialBus::modem(const std::string& portName) const {
    const auto it = ports_.find(portName);
    return it == ports_.end() ? nullptr : it->second;
}

int SimSerialDevice::open(const std::string& portName) {
    if (open_) return 0;
    SimulatedModem* modem = bus_.modem(portName);
    if (!modem || !modem->plugged()) return kFileNotFound;
    if (!bus_.claim(portName)) return kAccessDenied;
    modem_ = modem;
    portName_ = portName;
    open_ = true;
    // What the modem sent while the port was closed is lost, as on a real line; what it is
    // still sending arrives.
    modem_->takeDue(bus_.clock().now());
    modem_->setOutputScheduled([this](std::int64_t due) { deliverAt(due); });
    if (modem_->nextDue()) deliverAt(*modem_->nextDue());
    return 0;
}

void SimSerialDevice::deliverAt(std::int64_t due) {
    bus_.clock().at(due, [this, session = session_] {
        if (session == session_) deliverDue();
    });
}

void SimSerialDevice::close() {
    if (!open_) return;
    modem_->setOutputScheduled(nullptr);
    bus_.release(portName_);
    open_ = false;
    ++session_;
    input_.clear();
    receivePending_ = false;
    modem_ = nullptr;
}

int SimSerialDevice::write(const std::string& bytes) {
    if (!open_) return kInvalidHandle;
    if (!modem_->plugged()) return kDeviceNotFunctioning;
    written_ += bytes;
    modem_->receive(bytes, bus_.clock().now());
    return 0;
}

std::string SimSerialDevice::read(int maxCount) {
    const auto n = static_cast<std::size_t>(maxCount < 0 ? 0 : maxCount);
    std::string out = input_.substr(0, n);
    input_.erase(0, out.size());
    return out;
}

int SimSerialDevice::purge(bool input, bool /*output*/) {
    if (!open_) return 0;
    if (!modem_->plugged()) return kDeviceNotFunctioning;
    if (input) input_.clear();
    return 0;
}

bool SimSerialDevice::probe(const std::string& devicePath) {
    const std::string name = portNameOfDevicePath(devicePath);
    const SimulatedModem* modem = bus_.modem(name);
    return modem && modem->plugged() && !bus_.held(name);
}

bool SimSerialDevice::present(const std::string& devicePath) {
    const SimulatedModem* modem = bus_.modem(portNameOfDevicePath(devicePath));
    return modem && modem->plugged();
}

void SimSerialDevice::deliverDue() {
    if (!open_) return;
    for (const std::string& chunk : modem_->takeDue(bus_.clock().now())) input_ += chunk;
    // Chunks queued before this session's open were announced to no one: follow them up.
    if (modem_->nextDue()) deliverAt(*modem_->nextDue());
    if (input_.empty() || receivePending_) return;
    // The receive event is a message of its own: it runs at the next pass of the loop.
    receivePending_ = true;
    const std::uint64_t session = session_;
    bus_.clock().post([this, session] {
        if (session != session_) return;
        receivePending_ = false;
        if (open_ && !input_.empty()) notifyReceive(static_cast<int>(input_.size()));
    });
}

} // namespace korvelin::sim
