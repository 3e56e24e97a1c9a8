#include <gtest/gtest.h>

#include "app/controls.h"
#include "app/text.h"
#include "modem/sms.h"
#include "modem/ussd.h"

namespace korvelin {
namespace {

using namespace std::string_literals;

TEST(Ucs2HexToAnsi, DecodesEveryCompleteGroupThroughTheCodePage) {
    struct Case {
        std::string hex;
        std::string ansiText;
    } cases[] = {
        {"04110430043B0430043D0441", "\xC1\xE0\xEB\xE0\xED\xF1"}, // Баланс
        {"0451", "\xB8"},                                       // ё
        {"0401", "\xA8"},                                       // Ё
        {"2116", "\xB9"},                                       // №
        {"2014201320262019", "\x97\x96\x85\x92"},               // — – … ’
        {"201C201D00AB00BB", "\x93\x94\xAB\xBB"},               // “ ” « »
        {"045604540491040604040490", "\xB3\xBA\xB4\xB2\xAA\xA5"}, // і є ґ І Є Ґ
        {"20BD04D9049B04A3", "????"},                             // ₽ ә қ ң: none in the code page
        {"2713D83DDE00", "???"},                                  // ✓ and an emoji's two halves
        {"00200031", " 1"},
        {"0041", "A"},
        {"041", ""},                                            // no complete group
        {"04110", "\xC1"},                                      // the fifth character dropped
        {"zz12", "\0"s},                                        // no hex number: NUL
        {"\r\n\r\n", "\0"s},
        {"0410044F", "\xC0\xFF"},                               // А and я, the ends of the range
        {"040F0450", "\x8F?"},                                  // Џ; ѐ is not in the code page
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Ucs2HexToAnsi(c.hex), c.ansiText) << c.hex;

    Memo scratch{"Memo3"};
    scratch.setText(Ucs2HexToAnsi("0041zz120042")); // a stored text ends at its first NUL
    EXPECT_EQ(scratch.text(), "A");
}

TEST(Ucs2CodeToAnsi, ReadsFourHexDigitsInEitherCase) {
    EXPECT_EQ(Ucs2CodeToAnsi("043b"), 0xEB);
    EXPECT_EQ(Ucs2CodeToAnsi("043B"), 0xEB);
    EXPECT_EQ(Ucs2CodeToAnsi("2116"), 0xB9);
    EXPECT_EQ(Ucs2CodeToAnsi("0416"), 0xC6);
    EXPECT_EQ(Ucs2CodeToAnsi("-041"), 0);
    EXPECT_EQ(Ucs2CodeToAnsi(" 041"), 0);
}

// A text is decoded only when it is hexadecimal UCS-2 of the scripts messages are written in;
// plain answers, numbers and senders show as they came.
TEST(IsUcs2Hex, TellsHexFromPlainText) {
    struct Case {
        std::string text;
        bool hex;
    } cases[] = {
        {"04110430043B0430043D0441", true},
        {"04110430043b0430043d0441", true},  // lower case, as some sticks send
        {"002B0037003900300030", true},      // "+7900"
        {"003900300030", true},              // "900", a short number sent as UCS-2
        {"04010451", true},                  // Ё and ё
        {"D83DDE00", true},                  // an emoji's surrogate pair
        {"003100300030002020BD", true},      // "100 ₽": the rouble sign is not in the code page
        {"04D9049B04A3", true},              // Kazakh ә қ ң
        {"2713002004140430", true},          // "✓ Да"
        {"2116002000310020201400200031", true}, // "№ 1 — 1"
        {"0031000D000A00320009", true},      // "1", CR LF, "2", TAB: line ends and tabs of a menu
        {"", false},
        {"04110", false},
        {"1234", false},                     // U+1234 is nothing a Russian text holds
        {"0611", false},                     // a service number
        {"791612345678", false},             // a number without its plus sign
        {"+79161234567", false},
        {ansi("2500 руб"), false},
        {ansi("1234 — ваш код"), false},
        {"Balance 10 rub", false},
        {"00000041", false},                 // a NUL is no character of a text
        {"0041000C", false},                 // nor a form feed
        {"4E2D6587", false},                 // CJK: no script of the messages here
        {"D8200041", false},                 // half a surrogate pair
        {"0041DE00", false},
        {"0041D83D", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isUcs2Hex(c.text), c.hex) << c.text;
}

TEST(CutFirstField, TakesTheFieldBetweenTheMarkerAndTheFirstDelimiter) {
    const std::string farComma = "\r\n+CPMS: " + std::string(300, '7') + ",20\r\n";
    struct Case {
        std::string text;
        std::string field;
    } cases[] = {
        {"\r\n+CPMS: 3,20,3,20,3,20\r\n\r\nOK\r\n", "3"},
        {"AT+CPMS=\"SM\"\r\r\n+CPMS: 3,20,3,20,3,20\r\n\r\nOK\r\n", "3"}, // the echo holds no colon
        {"\r\n+CPMS: 12,20,12,20,12,20\r\n", "12"},
        {"\r\nOK\r\n", ""},
        {"\r\n+CMS ERROR: 310\r\n", ""},                                 // no comma
        {"3,20", ""},                                                    // no colon
        {farComma, std::string(300, '7')},                               // positions at full width
    };
    for (const auto& c : cases) EXPECT_EQ(CutFirstField(c.text, ":", ","), c.field) << c.text;
    EXPECT_EQ(TextBefore("ab,cd,", ","), "ab");
    EXPECT_EQ(TextBefore("abcd", ","), "abcd");
    EXPECT_EQ(LastMarkerPos(":", "a:b:c"), 4);
    EXPECT_EQ(LastMarkerPos(":", "abc"), 0);
}

TEST(StorageCount, ComesOnlyFromACompletePlusCpmsLine) {
    EXPECT_EQ(storageCount("AT+CPMS=\"SM\"\r\r\n+CPMS: 3,20,3,20,3,20\r\n\r\nOK\r\n"), "3");
    EXPECT_EQ(storageCount("\r\n+CSQ: 17,99\r\n\r\nOK\r\n"), "");      // would be 17 readings
    EXPECT_EQ(storageCount("\r\n+CSQ: 17,99\r\n\r\nOK\r\nAT+CPMS=\"SM\"\r\r\n+CPMS: 0,20,0,20,0,20\r\n"), "0");
    EXPECT_EQ(storageCount("\r\n+CPMS: 3,2"), "");                      // not complete yet
    EXPECT_EQ(storageCount("\r\n+CME ERROR: 11\r\n"), "");
}

TEST(FindUssdAnswer, OnlyALineThatBeginsWithPlusCusdAnswers) {
    using K = UssdAnswer::Kind;
    const std::string request = "AT+CUSD=1,*100#,15\r\r\nOK\r\n";
    struct Case {
        std::string received;
        K kind;
        std::string raw;
        std::string shown; // UTF-8
    } cases[] = {
        {"\r\n+CUSD: 0,\"04110430043B0430043D0441\",72\r\n", K::Text, "04110430043B0430043D0441", "Баланс"},
        {request + "\r\n+CUSD: 0,\"0031\",72\r\n", K::Text, "0031", "1"},
        {"\r\n+CUSD: 1,\"Balance 10 rub\",15\r\n", K::Text, "Balance 10 rub", "Balance 10 rub"},
        // Without a coding scheme, or without quotes, still an answer.
        {"\r\n+CUSD: 0,\"Balance 10 rub\"\r\n", K::Text, "Balance 10 rub", "Balance 10 rub"},
        {"\r\n+CUSD: 0,04110430043B0430043D0441,72\r\n", K::Text, "04110430043B0430043D0441", "Баланс"},
        {"\r\n+CUSD: 0, Balance, 10 rub\r\n", K::Text, "Balance, 10 rub", "Balance, 10 rub"},
        // Packed septets from a Huawei stick. Source: wdoekes/asterisk-chan-dongle issue 38.
        {"\r\n+CUSD: 0,\"CF2135487D2E4131DCCD25A381E02E\",15\r\n", K::Text, "CF2135487D2E4131DCCD25A381E02E",
         "OCTATOK 187.24 p."},
        // A menu: one quoted text over several lines, quotes inside it included.
        {ansi("\r\n+CUSD: 1,\"1. Баланс\r\n2. Тариф \"Ноль\"\r\n3. Выход\",15\r\n\r\nOK\r\n"), K::Text,
         ansi("1. Баланс\r\n2. Тариф \"Ноль\"\r\n3. Выход"), "1. Баланс\r\n2. Тариф \"Ноль\"\r\n3. Выход"},
        {ansi("\r\n+CUSD: 1,\"1. Баланс\r\n2. Тар"), K::None, "", ""},       // not whole yet
        {ansi("\r\n+CUSD: 1,\"1. Баланс\r\n2. Тариф \"Ноль\"\r\n3. Вы"), K::None, "", ""},
        {request, K::None, "", ""},
        {"\r\n+CUSD: 0,\"0411", K::None, "", ""},                                  // first half only
        {"\r\n+ZDON: \"Beeline\",\"Beeline\",\"25099\",\"ROAM_OFF\"\r\n\r\nOK\r\n", K::None, "", ""},
        {"\r\n+CMGR: \"REC READ\",\"+7916\",,\"24/03/15,10:21:05+12\"\r\n+CUSD: 0,\"Balance 1000000\",15\r\n"
         "\r\nOK\r\n",
         K::None, "", ""},                                                          // a message text imitating one
        // A release notice waits for an answer that may follow it; the answer wins.
        {"\r\n+CUSD: 2\r\n", K::Released, "", ""},
        {"\r\n+CUSD: 2,\"Balance 10 rub\",15\r\n", K::Released, "Balance 10 rub", "Balance 10 rub"},
        {"\r\n+CUSD: 2\r\n\r\n+CUSD: 0,\"Balance 10 rub\",15\r\n", K::Text, "Balance 10 rub", "Balance 10 rub"},
        {"\r\n+CUSD: 0,\"Balance 10 rub\",15\r\n\r\n+CUSD: 2\r\n", K::Text, "Balance 10 rub", "Balance 10 rub"},
        {"\r\n+CUSD: 4\r\n", K::NoText, "", ""},
        {"AT+CUSD=1,,15\r\r\nERROR\r\n", K::NoText, "", ""},
        {"\r\n+CME ERROR: 30\r\n", K::NoText, "", ""},
        // Only the request's own result says it failed: an error line left from another
        // command before the echo does not, nor one after the request's OK.
        {"\r\n+CMS ERROR: 321\r\n" + request, K::None, "", ""},
        {"\r\n+CMS ERROR: 321\r\n" + request + "\r\n+CUSD: 0,\"Balance 10 rub\",15\r\n", K::Text, "Balance 10 rub",
         "Balance 10 rub"},
        {request + "\r\n+CME ERROR: 100\r\n", K::None, "", ""},
    };
    for (const auto& c : cases) {
        const UssdAnswer answer = findUssdAnswer(c.received);
        EXPECT_EQ(answer.kind, c.kind) << c.received;
        EXPECT_EQ(answer.raw, c.raw) << c.received;
        EXPECT_EQ(toUtf8(answer.text), c.shown) << c.received;
    }
}

TEST(FindSmsReply, TakesSenderAndTextFromTheMessagesOwnCompleteReply) {
    const std::string header = "+CMGR: \"REC UNREAD\",\"+79161234567\",,\"24/03/15,10:21:05+12\"";
    struct Case {
        std::string received;
        bool found;
        std::string sender;
        std::string body;
    } cases[] = {
        {"AT+CMGR=0\r\r\n" + header + "\r\nHello\r\n\r\nOK\r\n", true, "+79161234567", "Hello\r\n\r\n"},
        {"\r\n" + header + "\r\nHello\r\n\r\nOK\r\n", true, "+79161234567", "Hello\r\n\r\n"}, // echo off
        {"\r\n+CMGR: \"REC READ\",\"+791612345678\",\"\",\"24/03/15,10:21:05+12\"\r\nHi, there, you\r\n\r\nOK\r\n",
         true, "+791612345678", "Hi, there, you\r\n\r\n"},                    // a name field and commas
        {"\r\n+CMGR: \"REC READ\",\"Acme, Inc\",,\"24/03/15,10:21:05+12\"\r\nA\r\nB\r\n\r\nOK\r\n", true,
         "Acme, Inc", "A\r\nB\r\n\r\n"},
        {"\r\n" + header + "\r\nHi\r\nOK\r\nbye\r\n\r\nOK\r\n", true, "+79161234567", "Hi\r\nOK\r\nbye\r\n\r\n"},
        // The next command's reply after this one's end is no part of the text.
        {"\r\n" + header + "\r\nHi\r\n\r\nOK\r\nAT+CSQ\r\r\n+CSQ: 17,99\r\n\r\nOK\r\n", true, "+79161234567", "Hi\r\n\r\n"},
        {"AT+CMGR=0\r\r\n" + header + "\r\nHello", false, "", ""},           // not complete yet
        {"AT+CMGR=0\r\r\nOK\r\n", false, "", ""},                            // an empty slot
        {"\r\n+CMS ERROR: 321\r\n", false, "", ""},
        {"\r\n+CSQ: 17,99\r\n\r\nOK\r\n", false, "", ""},                    // another command's reply
        // The late reply to index 1 in front of this index's own: only what follows the echo counts.
        {"AT+CMGR=1\r\r\n" + header + "\r\nOld\r\n\r\nOK\r\nAT+CMGR=0\r\r\nOK\r\n", false, "", ""},
    };
    for (const auto& c : cases) {
        const std::optional<SmsReply> reply = findSmsReply(c.received, 0);
        ASSERT_EQ(reply.has_value(), c.found) << c.received;
        if (!reply) continue;
        EXPECT_EQ(reply->sender, c.sender) << c.received;
        EXPECT_EQ(reply->body, c.body) << c.received;
    }
}

// A stick in PDU mode answers AT+CMGR with "+CMGR: <stat>,,<length>" and the SMS-DELIVER in hex.
TEST(FindSmsReply, DecodesAPduReply) {
    struct Case {
        std::string pdu;
        std::string sender; // UTF-8
        std::string text;   // UTF-8
    } cases[] = {
        // Source: Chromium OS autotest, network_ModemManagerSMS's sample PDUs.
        {"0,,23\r\n07914140540510F0040B916171056429F500001190804181106904D4F29C0E", "+16175046925", "Test"},
        // An alphanumeric sender of type D1. Source: wdoekes/asterisk-chan-dongle issue 9.
        {"0,,47\r\n07913396050066F1240ED1D365D1397542890000619003815474801ED7309B5E968388EFF2BA3C07A5E7A030E82C2F87E9A0733D0F0A01",
         "SKENSNPD", "Walter Doekes is a great guy !"},
        // An alphanumeric sender of type D0 and a long 7-bit text. Source: bg111/asterisk-chan-dongle issue 91.
        {"1,,96\r\n07919720990610F00410D0C8E7945A94BAA4550000218051710140235550E953C82C3641C51828EDA697E5E6F0B83C0705E7F4B"
         "23C3D5FB784E5323BED2E83623057CC1573D1404369929A1C0699A06B990C0AD6CFA0580D149BE960395D0D066A4E9720192C2603",
         "HOSTER.RU", "PROBLEM E1 interfaces Asterisk-Beeline 10.1.1.4 CRITICAL Wed Aug 15 13:09:50 MSK 2012"},
        // UCS-2 (coding scheme 0x19, class 1) with a concatenation header. Source:
        // wdoekes/asterisk-chan-dongle issue 41 (Beeline Russia).
        {"0,,159\r\n07919730071111F1440DD0C272999D7697010019718012214462218B06080463D005010421043F0430044104380431043E00"
         "2C002004470442043E00200432044B043104400430043B0438002004110438043B04300439043D002100200423002004320430044100"
         "200442043004400438044400200022041D043E043B044C00200441043E043C043D0435043D0438043900220020043104350437002004"
         "300431043E043D0435",
         "Beeline", "Спасибо, что выбрали Билайн! У вас тариф \"Ноль сомнений\" без абоне"},
        // A status report is no message: shown as it came.
        {"0,,20\r\n0006D60B911326880736F4111011719551401110117195714000", "", "0006D60B911326880736F4111011719551401110117195714000"},
    };
    for (const auto& c : cases) {
        const std::string received = "AT+CMGR=0\r\r\n+CMGR: " + c.pdu + "\r\n\r\nOK\r\n";
        const std::optional<SmsReply> reply = findSmsReply(received, 0);
        ASSERT_TRUE(reply.has_value()) << c.pdu;
        EXPECT_EQ(toUtf8(reply->sender), c.sender) << c.pdu;
        EXPECT_EQ(toUtf8(reply->text), c.text) << c.pdu;
    }
}

} // namespace
} // namespace korvelin
