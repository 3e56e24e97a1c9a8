/*
 * Simulates the dial-up service on a SimClock: each dial or injected connection becomes a
 * Connection with times for connecting and ending, and states, byte counts and listings are worked
 * out from now() when asked. Ended connections stay in connections_ until enumerateConnections
 * drops them. The same object serves as the statistics interface, following one bound connection.
 */
#include "platform/sim/sim_dialup.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace korvelin::sim {
namespace {

// The first state a dial reports: the port is being opened.
constexpr std::uint32_t kOpeningPort = 0;
// What a status query of a handle that is gone answers.
constexpr std::uint32_t kInvalidHandle = kConnectionNoState;
// With t/3200 inside the sine, one full swing takes 2π·3200 ms, about 20 s.
constexpr double kSwingMs = 3200.0;

} // namespace

std::uint32_t SimDialUp::writeEntry(const std::string&, const std::string& entryName, const DialEntry& entry) {
    if (entryWriteResult != 0) return entryWriteResult;
    entries[entryName] = entry;
    return 0;
}

void SimDialUp::setCredentials(const std::string&, const std::string& entryName, const std::string& userName,
                               const std::optional<std::string>& password) {
    credentials[entryName] = Credentials{userName, password};
}

bool SimDialUp::writePhonebookValue(const std::string&, const std::string& section, const std::string& key,
                                    const std::string& value) {
    if (!phonebookWritable) return false;
    phonebookValues[section][key] = value;
    return true;
}

std::uint32_t SimDialUp::dial(const std::string&, const DialRequest& request, ConnectionHandle& handle,
                              ProgressHandler onProgress) {
    // Recorded before the scripted result, so refused dials appear in dials too; a refused dial
    // gets no handle.
    dials.push_back(request);
    if (script.result != 0) return script.result;
    const std::int64_t now = clock_.now();
    Connection c;
    c.record.entryName = request.entryName;
    c.record.deviceType = "modem";
    c.record.deviceName = entries.count(request.entryName) ? entries[request.entryName].deviceName : "";
    c.record.phonebook = phonebook;
    c.hangUpTakesMs = script.hangUpTakesMs;
    c.sentPerSecond = script.sentPerSecond;
    c.receivedPerSecond = script.receivedPerSecond;
    std::uint32_t lastState = kConnectionConnected;
    std::int64_t lastAt = now + script.connectAfterMs;
    // A failing dial never connects and stays listed until endsAt, and its last progress report is
    // the disconnected state at that moment; otherwise it connects at now + connectAfterMs, e.g.
    // 1500 ms after the dial.
    if (script.failAfterMs >= 0) {
        c.connectedAt = kNever;
        c.endsAt = now + script.failAfterMs;
        lastState = kConnectionDisconnected;
        lastAt = c.endsAt;
    } else {
        c.connectedAt = lastAt;
    }
    handle = add(c, false);
    // The service reports progress as it goes, outside the dial call.
    clock_.post([onProgress] { onProgress(kOpeningPort); });
    // Both reports arrive later as clock messages, after dial has returned and set the handle; the
    // last one comes at the connect or failure time.
    clock_.at(lastAt, [onProgress, lastState] { onProgress(lastState); });
    return 0;
}

void SimDialUp::enumerateConnections(std::vector<ConnectionRecord>& out, std::size_t limit) {
    // Ended connections leave the list for good here; afterwards find fails for them, so their
    // byte counts read 0. A limit of 0 gives an empty list.
    std::erase_if(connections_, [this](const Connection& c) { return !listed(c); });
    out.clear();
    for (const Connection& c : connections_) {
        if (out.size() == limit) break;
        out.push_back(c.record);
    }
}

std::uint32_t SimDialUp::connectionState(ConnectionHandle handle) {
    const Connection* c = find(handle);
    if (!c || !listed(*c)) return kInvalidHandle;
    // A connection that never connects reports the opening state until it ends.
    return clock_.now() >= c->connectedAt ? kConnectionConnected : kOpeningPort;
}

void SimDialUp::hangUp(ConnectionHandle handle) {
    hangUps.push_back(handle);
    Connection* c = find(handle);
    if (!c || !listed(*c)) return;
    // min keeps an earlier end from a drop or a failure; unknown or ended handles are still
    // recorded in hangUps.
    c->endsAt = std::min(c->endsAt, clock_.now() + c->hangUpTakesMs);
}

ConnectionHandle SimDialUp::injectConnection(const std::string& entryName, std::uint64_t sentPerSecond,
                                             std::uint64_t receivedPerSecond, bool first) {
    Connection c;
    c.record.entryName = entryName;
    c.record.deviceType = "modem";
    c.record.deviceName = "Other Modem";
    c.record.phonebook = phonebook;
    c.connectedAt = clock_.now();
    c.hangUpTakesMs = script.hangUpTakesMs;
    c.sentPerSecond = sentPerSecond;
    c.receivedPerSecond = receivedPerSecond;
    return add(c, first);
}

void SimDialUp::dropConnection(ConnectionHandle handle) {
    if (Connection* c = find(handle)) c->endsAt = std::min(c->endsAt, clock_.now());
}

void SimDialUp::addBytes(ConnectionHandle handle, std::uint64_t sent, std::uint64_t received) {
    if (Connection* c = find(handle)) {
        c->extraSent += sent;
        c->extraReceived += received;
    }
}

std::uint64_t SimDialUp::bytesSent(ConnectionHandle handle) const {
    const Connection* c = find(handle);
    return c ? counted(*c, c->sentPerSecond, c->extraSent) : 0;
}

std::uint64_t SimDialUp::bytesReceived(ConnectionHandle handle) const {
    const Connection* c = find(handle);
    return c ? counted(*c, c->receivedPerSecond, c->extraReceived) : 0;
}

void SimDialUp::reset() {
    ++statisticsResets;
    // 0 never matches a handle, as handles start at 0x10000, so refresh does nothing until the
    // next bind.
    bound_ = 0;
    totalSent_ = totalReceived_ = 0;
}

void SimDialUp::refresh() {
    const Connection* c = find(bound_);
    if (!c || !listed(*c)) return;
    // max keeps the totals from going down; once the bound connection has ended they keep their
    // last values.
    totalSent_ = std::max(totalSent_, bytesSent(bound_));
    totalReceived_ = std::max(totalReceived_, bytesReceived(bound_));
}

const SimDialUp::Connection* SimDialUp::find(ConnectionHandle handle) const {
    for (const Connection& c : connections_)
        if (c.record.handle == handle) return &c;
    return nullptr;
}

SimDialUp::Connection* SimDialUp::find(ConnectionHandle handle) {
    return const_cast<Connection*>(std::as_const(*this).find(handle));
}

std::uint64_t SimDialUp::counted(const Connection& c, std::uint64_t perSecond, std::uint64_t extra) const {
    const std::int64_t until = std::min(clock_.now(), c.endsAt);
    // Counting stops at the end time; before connecting, or when never connecting, only the bytes
    // given through addBytes count.
    if (c.connectedAt == kNever || until <= c.connectedAt) return extra;
    // The rate swings between half and one and a half of the average over about 20 s, so
    // that the speed shown moves; the count never goes down.
    const double t = static_cast<double>(until - c.connectedAt);
    // ms grows at between 0.5 and 1.5 times real time, since its slope 1 + 0.5·cos(t/3200) never
    // falls below 0.5. E.g. t = 1000: sin(0.3125) ≈ 0.307, ms ≈ 1492, so at 48,000 per second
    // about 71,600 bytes.
    const double ms = t + kSwingMs * 0.5 * std::sin(t / kSwingMs);
    return static_cast<std::uint64_t>(static_cast<double>(perSecond) * ms / 1000.0) + extra;
}

ConnectionHandle SimDialUp::add(Connection c, bool first) {
    c.record.handle = nextHandle_++;
    const ConnectionHandle handle = c.record.handle;
    // Handles rise from 0x10000 and are not reused; first puts the connection at the front of the
    // listing.
    connections_.insert(first ? connections_.begin() : connections_.end(), std::move(c));
    return handle;
}

} // namespace korvelin::sim
