#include <gtest/gtest.h>

#include "modem/cut_reply.h"

namespace korvelin {
namespace {

using V = CutVariant;

TEST(CutReply, EveryVariantOnItsReply) {
    struct Case {
        V variant;
        const char* reply;
        const char* marker;
        const char* end;
        const char* expected;
    } cases[] = {
        // E: SIM state, with and without the echo in front.
        {V::E, "\r\n+CPIN: READY\r\n\r\nOK\r\n", "N:", "\r", "READY"},
        {V::E, "AT+CPIN?\r\r\n+CPIN: READY\r\n\r\nOK\r\n", "N:", "\r", "READY"},
        {V::E, "AT+CPIN?\r\r\n+CPIN: SIM PUK\r\n\r\nOK\r\n", "N:", "\r", "SIM PUK"},
        {V::E, "\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n", "N:", "\r", "SIM PIN"},
        {V::E, "\r\n+CLCK: 1\r\n\r\nOK\r\n", "K:", "\r", "1"},
        // F: signal level.
        {V::F, "AT+CSQ\r\r\n+CSQ: 17,99\r\n\r\nOK\r\n", "Q:", ",", "17"},
        // D: USSD answer.
        {V::D, "\r\n+CUSD: 0,\"0412\",15\r\n", "D:", "\"", "0412"},
        // C: network type, from the first field without its quotes.
        {V::C, "AT+ZPAS?\r\r\n+ZPAS: \"GPRS/EDGE\",\"CS_ONLY\"\r\n\r\nOK\r\n", "S:", ",", "GPRS/EDGE"},
        // H: operator name ends at the first comma of the buffer, not the last.
        {V::H, "\r\n+ZDON: \"Beeline\",\"a\",\"b\"\r\n\r\nOK\r\n", "N:", ",", "Beeline"},
        // A: device information from the first capital M to the last information line.
        {V::A, "ATI\r\r\nManufacturer: ZTE\r\nModel: MF626\r\n\r\nOK\r\n", "M", "\r",
         "Manufacturer: ZTE\r\nModel: MF626"},
        // B: SMS body after the closing quote of the header line, up to 2 before the last CR.
        {V::B, "+CMGR: \"REC READ\",\"+7916\",,\"09/11/23\"\r\nHello\r\n\r\nOK\r\n", "\"\r\n", "\r",
         "Hello\r\n\r\n"},
        // G: SMS sender.
        {V::G, "+CMGR: \"REC READ\",\"+79161234567\",,\"09/11/23,14:05:12+12\"\r\n", "\",\"", ",",
         "+79161234567"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CutReply(c.variant, c.reply, c.marker, c.end), c.expected) << c.reply;
}

TEST(CutReply, MissingMarkerOrEnd) {
    // Neither marker nor delimiter: the count is negative, the result empty.
    for (V v : {V::A, V::B, V::C, V::D, V::E, V::F, V::G, V::H})
        EXPECT_EQ(CutReply(v, "OK", "Q:", ","), "") << static_cast<int>(v);
    // Marker absent, delimiter present: a piece starting at position skip (or 1).
    EXPECT_EQ(CutReply(V::F, "abcdef,gh", "Q:", ","), "cdef");   // from 3, 7 - 0 - 3 = 4 chars
    EXPECT_EQ(CutReply(V::A, "abcdefgh\r", "M", "\r"), "abc");   // from 1, 9 - 6 = 3 chars
    EXPECT_EQ(CutReply(V::H, "abcdef,gh", "N:", ","), "de");     // from 4, 7 - 5 = 2 chars
    // Marker present, end absent.
    EXPECT_EQ(CutReply(V::F, "+CSQ: 17", "Q:", ","), "");
    EXPECT_EQ(CutReply(V::H, "+ZDON: \"x\"", "N:", ","), "");
}

} // namespace
} // namespace korvelin
