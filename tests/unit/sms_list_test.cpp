/*
 * Tests parseSmsListing, which reads what the stick has sent since AT+CMGL="ALL" and returns a
 * SmsListing: its state, the messages and, on failure, the error line. The listing cases fix where
 * the reply starts: after its own echo, or at the start when echo is off. They also fix what is
 * skipped (an earlier command's reply, stray unsolicited lines), how hex UCS-2 and PDU entries are
 * decoded, and that input cut short leaves the state Pending with no messages. sortNewestFirst and
 * smsFailureText are tested after them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/text.h"
#include "modem/sms_list.h"

namespace korvelin {
namespace {

using ::testing::ElementsAreArray;

// A listed message in one line, texts in UTF-8: "index unread|sender|time|text".
std::string shown(const ListedSms& m) {
    // Sender and text pass through toUtf8 so the cases can be written in UTF-8; the time is shown
    // as received.
    return std::to_string(m.index) + (m.unread ? " new|" : " read|") + toUtf8(m.sender) + "|" + m.time + "|" +
           toUtf8(m.text);
}

std::vector<std::string> shownAll(const SmsListing& listing) {
    std::vector<std::string> out;
    for (const ListedSms& m : listing.messages) out.push_back(shown(m));
    return out;
}

// The echo as a stick returns it: the command with only its CR.
constexpr const char* kEcho = "AT+CMGL=\"ALL\"\r";

TEST(SmsListing, EveryMessageOfTheReplyWithItsIndexSenderTimeAndText) {
    using S = SmsListing::State;
    struct Case {
        const char* name;
        // All bytes received so far, which may stop mid-message.
        std::string received;
        S state;
        // Expected messages in shown form and in reply order: the listing keeps the indexes it
        // reads, gaps included, and is not sorted.
        std::vector<std::string> messages;
    } cases[] = {
        // Source: python-gsmmodem, test/test_modem.py, its fake modem's text-mode CMGL "ALL"
        // (no empty line before OK, echo off).
        {"gsmmodem shape",
         "+CMGL: 0,\"REC UNREAD\",\"+27748577604\",,\"13/01/28,14:51:42+08\"\r\nHello raspberry pi\r\n"
         "+CMGL: 1,\"REC READ\",\"+2784000153099999\",,\"13/02/07,01:31:44+08\"\r\n"
         "New and here to stay! Don't just recharge SUPACHARGE and get your recharged airtime+FREE CellC to CellC "
         "mins & SMSs+Free data to use anytime. T&C apply. Cell C\r\nOK\r\n",
         S::Listed,
         {"0 new|+27748577604|13/01/28,14:51:42+08|Hello raspberry pi",
          "1 read|+2784000153099999|13/02/07,01:31:44+08|New and here to stay! Don't just recharge SUPACHARGE and get "
          "your recharged airtime+FREE CellC to CellC mins & SMSs+Free data to use anytime. T&C apply. Cell C"}},
        // Source: a comment in an Arduino SIM800 sketch: the name field as two quotes.
        {"empty name in quotes",
         std::string(kEcho) + "\r\n+CMGL: 1,\"REC READ\",\"+923374888420\",\"\",\"23/08/14,17:21:05+20\"\r\nVa 2\r\n\r\nOK\r\n",
         S::Listed,
         {"1 read|+923374888420|23/08/14,17:21:05+20|Va 2"}},
        // As a ZTE stick frames it, echo on: UCS-2 hex sender and text are decoded, a gap in
        // the indexes is kept.
        {"ucs2 and gaps",
         std::string(kEcho) + "\r\n+CMGL: 3,\"REC UNREAD\",\"04110438043B04300439043D\",,\"24/03/17,09:15:00+12\"\r\n"
                              "04110430043B0430043D0441\r\n"
                              "+CMGL: 7,\"REC READ\",\"+79161234567\",,\"24/03/15,10:21:05+12\"\r\nPlain\r\n\r\nOK\r\n",
         S::Listed,
         {"3 new|Билайн|24/03/17,09:15:00+12|Баланс",
          "7 read|+79161234567|24/03/15,10:21:05+12|Plain"}},
        {"bodies with commas, quotes, line breaks and OK lines",
         std::string(kEcho) + "\r\n+CMGL: 0,\"REC READ\",\"+7903\",,\"24/03/18,08:00:00+12\"\r\n"
                              "a, \"b\",,c\r\nOK\r\n+CMGL: 9,x\r\nERROR\r\n\r\nend\r\n"
                              "+CMGL: 1,\"REC READ\",\"+7904\",,\"24/03/18,08:00:01+12\"\r\nOK\r\n\r\nOK\r\n",
         S::Listed,
         {"0 read|+7903|24/03/18,08:00:00+12|a, \"b\",,c\r\nOK\r\n+CMGL: 9,x\r\nERROR\r\n\r\nend",
          "1 read|+7904|24/03/18,08:00:01+12|OK"}},
        {"a stale unsolicited line between messages and before the first",
         std::string("\r\n^RSSI:12\r\n") + kEcho + "\r\n+CMTI: \"SM\",4\r\n"
             "\r\n+CMGL: 0,\"REC READ\",\"+7903\",,\"24/03/18,08:00:00+12\"\r\nFirst\r\n\r\n^RSSI:14\r\n"
             "\r\n+CMGL: 1,\"REC READ\",\"+7904\",,\"24/03/18,08:00:01+12\"\r\nSecond\r\n\r\n+CMTI: \"SM\",5\r\n\r\nOK\r\n",
         S::Listed,
         {"0 read|+7903|24/03/18,08:00:00+12|First", "1 read|+7904|24/03/18,08:00:01+12|Second"}},
        // Source: python-gsmmodem, test/test_modem.py, its fake modem's PDU-mode CMGL=4.
        {"pdu mode",
         "+CMGL: 0,0,,35\r\n07917248014000F3240B917247587706F400003110824115248012C8329BFD06C9C373B8B82C97E741F034\r\nOK\r\n",
         S::Listed,
         {"0 new|+27748577604|13/01/28,14:51:42+08|Hello raspberry pi"}},
        {"empty list, echo on", std::string(kEcho) + "\r\nOK\r\n", S::Listed, {}},
        {"empty list, echo off", "\r\nOK\r\n", S::Listed, {}},
        // The previous command's reply before the echo is not this one's.
        {"an earlier reply before the echo", "\r\n+CMS ERROR: 500\r\nAT+CSQ\r\r\n+CSQ: 17,99\r\n\r\nOK\r\n" +
                                                 std::string(kEcho) + "\r\nOK\r\n",
         S::Listed, {}},
        {"failure", std::string(kEcho) + "\r\n+CMS ERROR: 314\r\n", S::Failed, {}},
        {"nothing yet", kEcho, S::Pending, {}},
        {"a message still coming",
         std::string(kEcho) + "\r\n+CMGL: 0,\"REC READ\",\"+7903\",,\"24/03/18,08:00:00+12\"\r\nHal", S::Pending, {}},
        {"a final line not yet ended", std::string(kEcho) + "\r\nOK", S::Pending, {}},
        // Another command's echo after the end: its reply is no part of the listing.
        {"another command after the end",
         std::string(kEcho) + "\r\n+CMGL: 0,\"REC READ\",\"+7903\",,\"24/03/18,08:00:00+12\"\r\nX\r\n\r\nOK\r\n"
                              "AT+CSQ\r\r\n+CSQ: 17,99\r\n\r\nERROR\r\n",
         S::Listed,
         {"0 read|+7903|24/03/18,08:00:00+12|X"}},
    };
    // Each case is parsed from scratch, as one whole input.
    for (const Case& c : cases) {
        const SmsListing listing = parseSmsListing(c.received);
        EXPECT_EQ(listing.state, c.state) << c.name;
        // A body keeps commas, quotes, line breaks and OK or ERROR lines, while the ^RSSI and
        // +CMTI lines between messages are dropped. An unfinished listing gives no messages, not
        // even the complete ones.
        EXPECT_THAT(shownAll(listing), ElementsAreArray(c.messages)) << c.name;
    }
    // failure holds the error line without its CR LF.
    EXPECT_EQ(parseSmsListing(std::string(kEcho) + "\r\n+CMS ERROR: 314\r\n").failure, "+CMS ERROR: 314");
}

TEST(SmsListing, NewestFirstByTimeThenIndexUnreadableTimesLast) {
    std::vector<ListedSms> messages = {
        {0, false, "a", "24/03/15,10:21:05+12", ""}, {1, false, "b", "", ""},
        {2, false, "c", "25/01/01,00:00:00+12", ""}, {3, false, "d", "24/03/15,10:21:05-04", ""},
        {4, false, "e", "24/3/15", ""},
    };
    // Newest first by the stamp's date and time with its zone: d at -04 is later than a at the
    // same clock time at +12, so d comes before a.
    sortNewestFirst(messages);
    std::vector<std::string> order;
    for (const ListedSms& m : messages) order.push_back(m.sender);
    // Times that cannot be read, like "24/3/15" or an empty one, go last, the higher index first:
    // e (4) before b (1).
    EXPECT_THAT(order, ElementsAreArray({"c", "d", "a", "e", "b"}));
}

TEST(SmsFailureText, SaysWhatTheStickMeant) {
    struct Case {
        const char* line;
        const char* text;
    } cases[] = {
        {"+CMS ERROR: 330", "Ошибка 330: не задан номер SMS-центра"},
        {"+CMS ERROR: 38", "Ошибка 38: сеть не работает"},
        {"+CMS ERROR: 314", "Ошибка 314: SIM-карта занята"},
        {"+CMS ERROR: 999", "Ошибка 999"},
        {"+CMS ERROR: Unknown", "Ошибка Unknown"},
        {"ERROR", "Модем ответил: ERROR"},
        {"+CME ERROR: 10", "Модем ответил: +CME ERROR: 10"},
    };
    // A numeric +CMS ERROR gives its number and, for codes the function knows, a description; a
    // non-numeric code keeps its word; any other line is quoted whole after a prefix.
    for (const Case& c : cases) EXPECT_EQ(toUtf8(smsFailureText(c.line)), c.text) << c.line;
}

} // namespace
} // namespace korvelin
