#pragma once

#include <string>
#include <vector>

#include "platform/dialup.h"

// How a dial becomes a pppd process: the arguments, the environment of pppd's connect line and
// the bytes of the password pipe, each value checked first; and what pppd's exit status means.
namespace korvelin {

// The programs and root-owned files of the dial-up link. The peers file and the chat script
// are shipped in platform/linux/ppp/ and installed as the defaults below.
struct PppFiles {
    std::string pppd = "/usr/sbin/pppd";
    std::string peers = "/etc/ppp/peers/korvelin";
    std::string chatScript = "/etc/ppp/korvelin-chat";
};

// The descriptor on which pppd's passwordfd plugin reads the password, up to the pipe's end.
inline constexpr int kPasswordFd = 3;

// What one dial hands to pppd.
struct PppDial {
    DialEntry entry;
    std::string device;     // the stick's modem port, an absolute path
    std::string number;     // "*99***1#"
    std::string initLine;   // the stick's "UserInit" (Windows-1251); "" when it has none
    std::string userName;   // Windows-1251
    std::string password;   // Windows-1251, the bytes the network gets
};

// pppd as it is started: its arguments (the program first), its whole environment and the
// bytes written to the password pipe.
struct PppdCommand {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string password;
};

// The command for `dial`; when a value cannot be handed over as it is, `refusal` says why in
// one line for standard error and `command` is empty.
struct PppdCommandOrRefusal {
    PppdCommand command;
    std::string refusal;
};
PppdCommandOrRefusal pppdCommand(const PppFiles& files, const PppDial& dial);

// Why pppd ended, from its exit status, as one line in Russian for standard error; "" when it
// ended because it was asked to.
std::string pppdEndReason(int exitStatus, const PppFiles& files);

} // namespace korvelin
