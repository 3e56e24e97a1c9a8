/*
 * Runs a simulated modem behind a pseudo-terminal: open() creates the master and keeps a raw slave
 * open, then serve() loops, sending the modem's due chunks to the master, polling the master and a
 * self-pipe until the next chunk is due, and feeding whatever the program wrote into the modem.
 * stop(), hangUp() and receiveMessage() only write one command byte into the self-pipe, so the
 * modem is touched on the serving thread alone. Times given to the modem are milliseconds since
 * open().
 */
#include "tools/pty_modem_server.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace korvelin {
namespace {

// Resets fd to -1, so closeAll() after a failed open() and again in the destructor closes each
// descriptor once.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

std::string systemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// One byte into the self-pipe; async-signal-safe. A full pipe already holds a request.
void poke(int fd, char command) {
    if (fd >= 0 && ::write(fd, &command, 1) < 0) return;
}

} // namespace

PtyModemServer::PtyModemServer(sim::SimulatedModem& modem) : modem_(modem) {}

PtyModemServer::~PtyModemServer() {
    closeAll();
    closeFd(wake_[0]);
    closeFd(wake_[1]);
}

// fail() closes the pty but keeps the wake pipe, and the pipe is made only when none exists, so
// open() may be tried again.
bool PtyModemServer::open(std::string* error) {
    const auto fail = [&](const char* what) {
        if (error) *error = systemError(what);
        closeAll();
        return false;
    };
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) return fail("posix_openpt");
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return fail("grantpt/unlockpt");
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) return fail("ptsname");
    slavePath_ = name;
    // O_NOCTTY keeps the pty from becoming this process's controlling terminal.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) return fail("open slave");
    // Raw, as a serial line is: no echo by the terminal, no line editing, no CR/LF mangling.
    termios settings{};
    if (::tcgetattr(slave_, &settings) != 0) return fail("tcgetattr");
    ::cfmakeraw(&settings);
    ::cfsetspeed(&settings, B115200);
    if (::tcsetattr(slave_, TCSANOW, &settings) != 0) return fail("tcsetattr");
    // Non-blocking master: a chunk nobody reads is dropped rather than stalling the server.
    if (::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK) != 0) return fail("fcntl");
    // Non-blocking, so poke() from a signal handler never blocks on a full pipe.
    if (wake_[0] < 0 && ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return fail("pipe2");
    // nowMs() counts from here, so the modem's times start near zero at each open().
    origin_ = std::chrono::steady_clock::now();
    return true;
}

void PtyModemServer::serve() {
    while (master_ >= 0) {
        sendDue();
        pollfd fds[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, pollTimeout()) < 0) {
            // A signal caught during poll() lands here; its command byte, if any, is read on the
            // next round.
            if (errno == EINTR) continue;
            return;
        }
        // The pipe is looked at before the master, so a command wins over pending input; 'r' goes
        // on serving, while 's', any other byte or a failed read ends serve().
        if (fds[1].revents & POLLIN) {
            char command = 0;
            const bool read = ::read(wake_[0], &command, 1) == 1;
            if (read && command == 'r') {
                modem_.receiveSms("+79035556677", "24/03/18,08:00:00+12", "Привет! Это новое сообщение", nowMs());
                continue;
            }
            if (read && command == 'h') closeAll();
            return;
        }
        if (fds[0].revents & POLLIN) {
            readFromProgram();
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // Only seen while no slave is open at all; wait instead of spinning.
            ::poll(nullptr, 0, 10);
        }
    }
}

void PtyModemServer::stop() { poke(wake_[1], 's'); }

void PtyModemServer::hangUp() { poke(wake_[1], 'h'); }

void PtyModemServer::receiveMessage() { poke(wake_[1], 'r'); }

std::int64_t PtyModemServer::nowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now() - origin_).count();
}

int PtyModemServer::pollTimeout() const {
    // A chunk due at 1500 ms with now at 1200 gives 300; an overdue one gives 0; nothing scheduled
    // gives -1, waiting only for input or a command.
    const auto due = modem_.nextDue();
    if (!due) return -1;
    const std::int64_t wait = *due - nowMs();
    return wait <= 0 ? 0 : static_cast<int>(std::min<std::int64_t>(wait, INT_MAX));
}

void PtyModemServer::readFromProgram() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        // The master is non-blocking, so once it is drained read() fails with EAGAIN and the loop
        // ends; 0 or any other error ends it the same way.
        if (n <= 0) return;
        const std::string_view bytes(buffer, static_cast<std::size_t>(n));
        if (transcript_) transcript_(Direction::Received, bytes);
        modem_.receive(bytes, nowMs());
    }
}

void PtyModemServer::sendDue() {
    for (const std::string& chunk : modem_.takeDue(nowMs())) {
        std::size_t sent = 0;
        while (sent < chunk.size()) {
            const ssize_t n = ::write(master_, chunk.data() + sent, chunk.size() - sent);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            break; // the line is full (nobody reads) or gone: the rest is lost, as on a wire
        }
        // The whole chunk is recorded even when part of it was dropped.
        if (transcript_) transcript_(Direction::Sent, chunk);
    }
}

void PtyModemServer::closeAll() {
    closeFd(master_);
    closeFd(slave_);
}

} // namespace korvelin
