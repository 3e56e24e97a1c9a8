#include "platform/linux/uevent_watch.h"

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>

namespace korvelin {
namespace {

// The multicast groups of NETLINK_KOBJECT_UEVENT: the kernel's events, and udev's, which it
// sends once its rules have run.
constexpr unsigned kKernelEvents = 1;
constexpr unsigned kUdevEvents = 2;
constexpr std::size_t kMaxMessage = 8192;

} // namespace

UeventWatch::UeventWatch() {
    socket_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (socket_ < 0) return;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = kKernelEvents | kUdevEvents;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket_);
        socket_ = -1;
        return;
    }
    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    settle_->setInterval(kHardwareSettleMs); // udev has made the links by then
    QObject::connect(settle_, &QTimer::timeout, this, [this] {
        if (onChange_) onChange_();
    });
    notifier_ = new QSocketNotifier(socket_, QSocketNotifier::Read, this);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { readEvents(); });
}

UeventWatch::~UeventWatch() {
    delete notifier_;
    if (socket_ >= 0) ::close(socket_);
}

void UeventWatch::readEvents() {
    char buffer[kMaxMessage];
    for (;;) {
        const ssize_t got = ::recv(socket_, buffer, sizeof buffer, 0);
        if (got <= 0) return;
        if (concernsSerialDevices(std::string_view(buffer, static_cast<std::size_t>(got)))) settle_->start();
    }
}

bool UeventWatch::concernsSerialDevices(std::string_view message) {
    // Both kinds carry the event's properties as NUL-separated KEY=value strings; udev's
    // header in front of them holds no such text.
    for (std::size_t start = 0; start < message.size();) {
        std::size_t end = message.find('\0', start);
        if (end == std::string_view::npos) end = message.size();
        const std::string_view field = message.substr(start, end - start);
        if (field == "SUBSYSTEM=tty" || field == "SUBSYSTEM=usb-serial" || field == "SUBSYSTEM=usb") return true;
        start = end + 1;
    }
    return false;
}

} // namespace korvelin
