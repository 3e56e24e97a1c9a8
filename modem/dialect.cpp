#include "modem/dialect.h"

#include <vector>

#include "app/form1.h"
#include "modem/reply_collector.h"

namespace korvelin {
namespace {

bool notEmpty(const std::string& value) { return !value.empty(); }

// The operator of +COPS: <mode>,<format>,"<operator>"[,<act>].
std::string copsOperator(std::string_view line) {
    const std::vector<std::string> fields = answerFields(line);
    return fields.size() > 2 ? fields[2] : std::string();
}

// Huawei's ^SYSINFO: <srv_status>,<srv_domain>,<roam>,<sys_mode>,<sim_state>[,<lock>,
// <sys_submode>]: the submode names the radio when it is given, else the system mode does.
std::string sysinfoRadio(std::string_view line) {
    const std::vector<std::string> fields = answerFields(line);
    static const char* const kSubmodes[] = {"", "GSM", "GPRS", "EDGE", "WCDMA", "HSDPA", "HSUPA", "HSPA"};
    if (fields.size() > 6 && fields[6].size() == 1 && fields[6][0] >= '1' && fields[6][0] <= '7')
        return kSubmodes[fields[6][0] - '0'];
    if (fields.size() < 4) return {};
    if (fields[3] == "3") return "GSM/GPRS";
    if (fields[3] == "5") return "WCDMA";
    return {}; // 0: no service
}

// AT^SYSCFG=<mode>,<order>,<band>,<roam>,<domain>: auto 2,0; 2G only 13,1; 3G only 14,2.
// Band 40000000 and roam 2, domain 4 leave what the stick had (Huawei's AT reference;
// unverified on every unit, so kept here to correct).
constexpr NetworkMode kHuaweiModes[] = {
    {"AUTO", "AT^SYSCFG=2,0,40000000,2,4\r\n", "", &TForm1::N10},
    {"GPRS", "AT^SYSCFG=13,1,40000000,2,4\r\n", "^SYSCFG=13,1,40000000,2,4;", &TForm1::N8},
    {"3G", "AT^SYSCFG=14,2,40000000,2,4\r\n", "^SYSCFG=14,2,40000000,2,4;", &TForm1::N9},
};

// The long alphanumeric operator name is asked for once in the start line (+COPS=3,0).
constexpr AtQuery kCopsOperator{"AT+COPS?", 250, {"+COPS:"}, Take::Line, CutVariant::H, "", "", notEmpty, 5,
                                copsOperator};

constexpr Dialect kDialects[] = {
    {"ZTE", "AT+ZOPRT=5;", "+CREG=1;+CGREG=1;+CMGF=1;+CSMS=0;+CPMS=\"SM\";+ZOPERTE=\"beeline\"",
     // Some ZTE units (K3565-Z) answer AT+ZPAS? with +BEARTYPE:.
     {"AT+ZDON?", 250, {"+ZDON:"}, Take::FirstField, CutVariant::H, "N:", ",", notEmpty, 5},
     {"AT+ZPAS?", 250, {"+ZPAS:", "+BEARTYPE:"}, Take::FirstField, CutVariant::C, "S:", ",", notEmpty, 5},
     kNetworkModes,
     {{"AT+ZOPRT=6\r\n", 10000}, {"AT+ZOPRT=5\r\n", 0}},
     "AT+ZOPERTE=\"beeline\"\r\n"},
    // Huawei refuses every Z-command with COMMAND NOT SUPPORT, and a refused command drops
    // the rest of its line, so the start line holds only commands it knows.
    {"HUAWEI", "AT+COPS=3,0;", "+CREG=1;+CGREG=1;+CMGF=1;+CSMS=0;+CPMS=\"SM\"",
     kCopsOperator,
     {"AT^SYSINFO", 250, {"^SYSINFO:"}, Take::Line, CutVariant::C, "", "", notEmpty, 5, sysinfoRadio},
     kHuaweiModes,
     {{"AT+CFUN=0\r\n", 10000}, {"AT+CFUN=1\r\n", 0}},
     ""},
};

} // namespace

const Dialect& dialectOf(const TForm1& form) {
    const std::string& port = form.Label1.text();
    for (const Dialect& dialect : kDialects)
        if (port.starts_with(dialect.maker)) return dialect;
    // Nothing found by the scan: the port was typed by hand, most likely for a ZTE stick.
    return kDialects[0];
}

std::string startLine(const Dialect& dialect, const std::string& modePart) {
    return std::string(dialect.startHead) + modePart + std::string(dialect.startTail) + "\r\n";
}

} // namespace korvelin
