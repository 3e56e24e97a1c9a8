#include "platform/linux/pppd_command.h"

#include <algorithm>
#include <cstdint>

#include "app/text.h"
#include "connection/apn.h"

namespace korvelin {
namespace {

// pppd's passwordfd plugin reads at most this many bytes and stops at a NUL.
constexpr std::size_t kPasswordMax = 255;
// pppd keeps at most this much of a user name.
constexpr std::size_t kLoginMax = 255;
constexpr std::size_t kNumberMax = 40;
constexpr std::uint32_t kRedialCountMax = 999;
constexpr std::uint32_t kRedialPauseMax = 3600;
constexpr std::uint32_t kIdleSecondsMax = 0x7fffffff;

// The stick's init line goes to chat, which sends it as it is except that it takes a
// backslash as the start of a pause, a break or the like: printable ASCII without one.
bool isSafeInitLine(const std::string& line) {
    if (line.size() > kInitLineMax) return false;
    for (const char c : line)
        if (c < 0x20 || c > 0x7e || c == '\\') return false;
    return true;
}

bool isSafeNumber(const std::string& number) {
    if (number.empty() || number.size() > kNumberMax) return false;
    for (const char c : number)
        if (!(c >= '0' && c <= '9') && c != '*' && c != '#' && c != '+' && c != ',') return false;
    return true;
}

// An absolute device path made of the characters device names use; pppd takes an argument
// that begins with "/" as the device, and this one cannot be read as anything else.
bool isSafeDevicePath(const std::string& path) {
    if (path.size() < 2 || path.size() > 1024 || path.front() != '/') return false;
    for (const char c : path)
        if (!isAsciiAlnum(c) && c != '/' && c != '.' && c != '-' && c != '_' && c != ':' && c != '+') return false;
    return path.find("/../") == std::string::npos && path.substr(path.size() - 3) != "/..";
}

bool isDottedQuad(const std::string& text) {
    int parts = 0;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t dot = std::min(text.find('.', at), text.size());
        const std::string part = text.substr(at, dot - at);
        if (part.empty() || part.size() > 3) return false;
        for (const char c : part)
            if (c < '0' || c > '9') return false;
        if (std::stoi(part) > 255) return false;
        ++parts;
        at = dot + 1;
    }
    return parts == 4;
}

// "call NAME" for a file in pppd's peers folder, the only way pppd reads it as root-owned for
// a user; another file (a test's copy) is named with "file".
std::vector<std::string> peersOption(const std::string& peers) {
    const std::string folder = "/etc/ppp/peers/";
    if (peers.rfind(folder, 0) == 0 && peers.find('/', folder.size()) == std::string::npos)
        return {"call", peers.substr(folder.size())};
    return {"file", peers};
}

} // namespace

PppdCommandOrRefusal pppdCommand(const PppFiles& files, const PppDial& dial) {
    const DialEntry& e = dial.entry;
    const auto refuse = [](const std::string& why) { return PppdCommandOrRefusal{{}, "korvelin: соединение не начато: " + why}; };
    if (!isSafeDevicePath(dial.device)) return refuse("порт модема \"" + dial.device + "\" — не простой путь к устройству");
    if (!isSafeNumber(dial.number)) return refuse("номер пуст или содержит что-то кроме цифр, *, #, + и запятых");
    if (!isSafeInitLine(dial.initLine))
        return refuse("строка инициализации модема (UserInit) длиннее 200 символов или содержит обратную косую черту "
                      "либо знак вне печатных ASCII");
    // The login is one argument of pppd's, started without a shell, so any character goes but
    // those that end a C string or a line of pppd's own logs and files.
    if (dial.userName.size() > kLoginMax || dial.userName.find_first_of(std::string("\0\r\n", 3)) != std::string::npos)
        return refuse("логин длиннее 255 байт или содержит NUL либо конец строки");
    if (dial.password.size() > kPasswordMax || dial.password.find('\0') != std::string::npos)
        return refuse("пароль длиннее 255 байт или содержит NUL");
    const bool specificIp = (e.options & kEntrySpecificIpAddress) != 0;
    if (specificIp && !isDottedQuad(e.ipAddress)) return refuse("IP-адрес подключения записан неверно");
    if (e.redialCount > kRedialCountMax || e.redialPause > kRedialPauseMax)
        return refuse("число повторов набора или пауза между ними вне допустимого");
    const bool idle = e.idleDisconnectSeconds != 0 && e.idleDisconnectSeconds != kIdleDisconnectDisabled;
    if (idle && e.idleDisconnectSeconds > kIdleSecondsMax) return refuse("время простоя до отключения вне допустимого");

    PppdCommand c;
    c.arguments = {files.pppd};
    for (std::string& a : peersOption(files.peers)) c.arguments.push_back(std::move(a));
    c.arguments.push_back(dial.device);
    if (!dial.userName.empty()) c.arguments.insert(c.arguments.end(), {"user", dial.userName});
    c.arguments.insert(c.arguments.end(), {"passwordfd", std::to_string(kPasswordFd)});
    // The entry's settings, as far as pppd has them.
    c.arguments.push_back(specificIp ? e.ipAddress + ":" : "noipdefault");
    if (!(e.options & kEntrySpecificNameServers)) c.arguments.push_back("usepeerdns");
    if (e.options & kEntryRemoteDefaultGateway) c.arguments.push_back("defaultroute");
    if (!(e.options & kEntryIpHeaderCompression)) c.arguments.push_back("novj");
    if (!(e.options & kEntrySoftwareCompression)) c.arguments.push_back("noccp");
    if (e.options2 & kEntry2ReconnectIfDropped) c.arguments.push_back("persist");
    // pppd counts failed attempts, the entry counts the redials after the first.
    c.arguments.insert(c.arguments.end(), {"maxfail", std::to_string(e.redialCount + 1), "holdoff",
                                           std::to_string(e.redialPause)});
    if (idle) c.arguments.insert(c.arguments.end(), {"idle", std::to_string(e.idleDisconnectSeconds)});

    // A modem answers nothing to an empty line, and chat would wait for its OK in vain.
    c.environment = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "KORVELIN_NUMBER=" + dial.number,
                     "KORVELIN_INIT=" + (dial.initLine.empty() ? std::string("AT") : dial.initLine)};
    c.password = dial.password;
    return {std::move(c), {}};
}

// In the user's words: what failed, and where a user can mend it, what to do.
std::string pppdEndReason(int exitStatus, const PppFiles& files) {
    const std::string pppd = "korvelin: соединение прервано: ";
    switch (exitStatus) {
    case 0:
    case 5: // ended by a signal: the hang-up
        return {};
    case 2:
        return pppd + "pppd не принял настройки; установлен ли файл " + files.peers + " и принадлежит ли он root?";
    case 3:
        return pppd + "у программы " + files.pppd + " нет прав root (setuid); переустановите пакет ppp";
    case 4:
        return pppd + "ядро этой системы не поддерживает PPP (нет /dev/ppp)";
    case 6:
        return pppd + "порт модема занят другой программой";
    case 7:
        return pppd + "нет доступа к порту модема; пользователь должен быть в группе dialout";
    case 8:
        return pppd + "модем не ответил на набор номера (CONNECT); проверьте SIM-карту, APN и сигнал (сценарий " +
               files.chatScript + ")";
    case 10:
        return pppd + "сеть не приняла настройки соединения";
    case 11:
    case 19:
        return pppd + "сеть не приняла логин или пароль";
    case 12:
        return pppd + "соединение простаивало и разорвано";
    case 15:
        return pppd + "сеть перестала отвечать";
    case 16:
        return pppd + "модем разорвал связь";
    default:
        return pppd + "pppd завершился с кодом " + std::to_string(exitStatus);
    }
}

} // namespace korvelin
