#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/sim/simulated_modem.h"

namespace korvelin {

// Serves a SimulatedModem on a pseudo-terminal on the real clock: what a program writes to
// the slave side reaches the modem, and each chunk the modem sends comes out on the slave
// side when it is due. Used by korvelin-modem-sim and by the integration tests.
//
// The server keeps a slave descriptor of its own open, so the pty stays usable while no
// program has it open (the master would otherwise see only a hang-up) and a program can
// close and reopen the port as often as it likes.
class PtyModemServer {
public:
    enum class Direction { Received, Sent };
    // Sees every block of bytes read from the program and every chunk sent to it.
    using Transcript = std::function<void(Direction, std::string_view bytes)>;

    explicit PtyModemServer(sim::SimulatedModem& modem);
    ~PtyModemServer();
    PtyModemServer(const PtyModemServer&) = delete;
    PtyModemServer& operator=(const PtyModemServer&) = delete;

    // Creates the pty in raw mode; false, with the reason in *error, when it cannot.
    bool open(std::string* error);
    const std::string& slavePath() const { return slavePath_; }
    void setTranscript(Transcript transcript) { transcript_ = std::move(transcript); }

    // Serves until stop() or hangUp(). The modem must be touched by this thread only while
    // it serves.
    void serve();
    // Ends serve(); safe from any thread and from a signal handler.
    void stop();
    // The stick is pulled out: serve() closes the master at once (the program's next write
    // fails) and ends.
    void hangUp();
    // A message arrives from the network (announced with +CMTI after AT+CNMI=..,1); safe
    // from any thread and from a signal handler.
    void receiveMessage();

private:
    std::int64_t nowMs() const;
    int pollTimeout() const;
    void readFromProgram();
    void sendDue();
    void closeAll();

    sim::SimulatedModem& modem_;
    Transcript transcript_;
    std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
    std::string slavePath_;
    int master_ = -1;
    int slave_ = -1;
    int wake_[2] = {-1, -1}; // a self-pipe: 's' stops, 'h' hangs up
};

} // namespace korvelin
