#include "modem/dialect.h"

#include <vector>

#include "app/form1.h"
#include "app/text.h"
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

// The radio of +COPS's access technology field (3GPP 27.007), in the names the others give.
std::string copsRadio(std::string_view line) {
    const std::vector<std::string> fields = answerFields(line);
    static const char* const kTechnologies[] = {"GSM", "GSM", "UMTS", "EDGE", "HSDPA", "HSUPA", "HSPA", "LTE"};
    if (fields.size() < 4 || fields[3].size() != 1 || fields[3][0] < '0' || fields[3][0] > '7') return {};
    return kTechnologies[fields[3][0] - '0'];
}
constexpr AtQuery kCopsRadio{"AT+COPS?", 250, {"+COPS:"}, Take::Line, CutVariant::C, "", "", notEmpty, 5, copsRadio};

// AT+CMGF?: 1 text mode, 0 PDU mode.
constexpr AtQuery kTextModeQuery{"AT+CMGF?", 250, {"+CMGF:"}, Take::Rest, CutVariant::E, "", "", isIntegerValue, 2};

constexpr Dialect kDialects[] = {
    {"ZTE", "AT+ZOPRT=5;", "+CREG=1;+CGREG=1;+CMGF=1;+CSMS=0;+CPMS=\"SM\";+ZOPERTE=\"beeline\"",
     // Some ZTE units (K3565-Z) answer AT+ZPAS? with +BEARTYPE:.
     {"AT+ZDON?", 250, {"+ZDON:"}, Take::FirstField, CutVariant::H, "N:", ",", notEmpty, 5},
     {"AT+ZPAS?", 250, {"+ZPAS:", "+BEARTYPE:"}, Take::FirstField, CutVariant::C, "S:", ",", notEmpty, 5},
     kNetworkModes,
     {{"AT+ZOPRT=6\r\n", 10000}, {"AT+ZOPRT=5\r\n", 0}},
     "AT+ZOPERTE=\"beeline\"\r\n",
     "ZTE"},
    // Huawei refuses every Z-command with COMMAND NOT SUPPORT, and a refused command drops
    // the rest of its line, so the start line holds only commands it knows.
    {"HUAWEI", "AT+COPS=3,0;", "+CREG=1;+CGREG=1;+CMGF=1;+CSMS=0;+CPMS=\"SM\"",
     kCopsOperator,
     {"AT^SYSINFO", 250, {"^SYSINFO:"}, Take::Line, CutVariant::C, "", "", notEmpty, 5, sysinfoRadio},
     kHuaweiModes,
     {{"AT+CFUN=0\r\n", 10000}, {"AT+CFUN=1\r\n", 0}},
     "",
     "huawei",
     // Huawei sticks send ^RSSI every few seconds and whenever the level changes.
     "^RSSI:",
     true},
    // Any other stick: the 3GPP 27.007 commands alone; its radio modes are not known here.
    {"", "AT+COPS=3,0;", "+CREG=1;+CGREG=1;+CMGF=1;+CSMS=0;+CPMS=\"SM\"",
     kCopsOperator,
     kCopsRadio,
     nullptr,
     {{"AT+CFUN=0\r\n", 10000}, {"AT+CFUN=1\r\n", 0}},
     "",
     "",
     "",
     true},
};
constexpr const Dialect& kZte = kDialects[0];
constexpr const Dialect& kStandard = kDialects[2];

// The maker the ATI answer's "Manufacturer:" line names; empty when it has none.
std::string manufacturerIn(std::string_view ati) {
    const std::string lines = std::string(ati) + "\r"; // the page holds the last line without its end
    for (std::string_view line : completeLines(lines)) {
        constexpr std::string_view kLabel = "Manufacturer:";
        if (line.starts_with(kLabel)) return answerRest(line);
    }
    return {};
}

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool namesMaker(std::string_view manufacturer, std::string_view maker) {
    if (maker.empty() || manufacturer.size() < maker.size()) return false;
    for (std::size_t at = 0; at + maker.size() <= manufacturer.size(); ++at) {
        std::size_t i = 0;
        while (i < maker.size() && upperAscii(manufacturer[at + i]) == upperAscii(maker[i])) ++i;
        if (i == maker.size()) return true;
    }
    return false;
}

} // namespace

const Dialect& dialectOf(const TForm1& form) {
    const std::string& port = form.Label1.text();
    for (const Dialect& dialect : kDialects)
        if (!dialect.maker.empty() && port.starts_with(dialect.maker)) return dialect;
    // Nothing found by the scan: the port was typed by hand. Its stick's ATI answer names the
    // maker once a START has read it; before that it is most likely a ZTE stick.
    const std::string manufacturer = manufacturerIn(form.mmo1.text());
    if (manufacturer.empty()) return kZte;
    for (const Dialect& dialect : kDialects)
        if (namesMaker(manufacturer, dialect.manufacturer)) return dialect;
    return kStandard;
}

void settleDialect(TForm1& f, const Dialect& spoken) {
    MessageLoop& loop = f.platform.loop;
    const ExchangeGuard guard(f);
    const Dialect& dialect = dialectOf(f);
    if (&dialect != &spoken) {
        // Its modes are left as the stick has them: the stored one is a mode of another maker.
        f.ComPort.WriteText(startLine(dialect, ""));
        DelayWithMessages(loop, 1000);
        if (!guard.holds()) return;
        f.QueryOperator();
        if (!guard.holds()) return;
        f.QueryNetworkType();
        if (!guard.holds()) return;
    }
    if (!dialect.checksTextMode) return;
    const std::optional<std::string> mode = runQuery(f, kTextModeQuery);
    if (!mode || *mode != "0" || !guard.holds()) return;
    // A refusal earlier in its line dropped the setting: it is made again, on its own line.
    f.ComPort.WriteText("AT+CMGF=1\r\n");
    DelayWithMessages(loop, 250);
}

std::string startLine(const Dialect& dialect, const std::string& modePart) {
    return std::string(dialect.startHead) + modePart + std::string(dialect.startTail) + "\r\n";
}

} // namespace korvelin
