#include <gtest/gtest.h>

#include "app/text.h"
#include "modem/gsm_codec.h"

namespace korvelin {
namespace {

using namespace std::string_literals;

TEST(GsmAlphabet, MapsTheDefaultAlphabetAndItsExtensionToTheCodePage) {
    struct Case {
        std::string septets;
        std::string shown; // UTF-8
    } cases[] = {
        {"Balance 10", "Balance 10"},
        {"\x00\x02\x11\x24\x5F"s, "@$_¤§"},                         // the rows that differ from ASCII
        {"\x1B\x65\x1B\x28\x1B\x29\x1B\x3C\x1B\x3E\x1B\x3D\x1B\x2F\x1B\x40\x1B\x14", "€{}[]~\\|^"},
        {"\x1B\x41", "A"},                                           // not in the extension: the main one
        {"\x01\x03\x10\x5B\x7F", "?????"},                           // £ ¥ Δ Ä à: not in the code page
        {"a\rb\nc", "a\rb\nc"},
    };
    for (const auto& c : cases) EXPECT_EQ(toUtf8(gsmToAnsi(c.septets)), c.shown) << c.shown;

    EXPECT_EQ(ansiToGsm(ansi("€[x]$@_")), "\x1B\x65\x1B\x3C\x78\x1B\x3E\x02\x00\x11"s);
    EXPECT_EQ(ansiToGsm(ansi("Ж`")), "??");
}

TEST(GsmAlphabet, PacksEightSeptetsIntoSevenOctets) {
    // 3GPP 23.038's example: "hellohello" packed.
    EXPECT_EQ(hexOfBytes(packSeptets("hellohello")), "E8329BFD4697D9EC37");
    EXPECT_EQ(unpackSeptets(*bytesOfHex("E8329BFD4697D9EC37"), 10), "hellohello");
    EXPECT_EQ(unpackSeptets(*bytesOfHex("E8329BFD4697D9EC37"), 99), "hellohello"); // no more than there is
    EXPECT_EQ(unpackSeptets(*bytesOfHex("D0329BFD4697D9EC37"), 9, 7), "ellohello"); // after a header's fill
    EXPECT_EQ(packSeptets(""), "");
    EXPECT_EQ(bytesOfHex("0g"), std::nullopt);
    EXPECT_EQ(bytesOfHex("012"), std::nullopt);
}

TEST(UssdText, FollowsTheCodingScheme) {
    struct Case {
        std::string text;
        std::optional<int> dcs;
        std::string shown; // UTF-8
    } cases[] = {
        // As ZTE sticks give a default-alphabet answer: the text as it is.
        {"Balance 10 rub", 15, "Balance 10 rub"},
        {ansi("2500 руб"), 15, "2500 руб"},
        {"1234", 15, "1234"},
        // Packed septets in hex, as Huawei sticks give it. Source: gammu/python-gammu issue 3
        // (a Huawei stick's trace) and wdoekes/asterisk-chan-dongle issues 38 (Tele2 Russia).
        {"A0E09A5E2FB3D9E539E858A7A3C3E2B25B07CAB9723150B12A7501", 15, " Aktuelles Guthaben: 9.91 EUR."},
        {"CF2135487D2E4131DCCD25A381E02E", 15, "OCTATOK 187.24 p."},
        {"CE325C1EB6A7D9EE7C1AE47EB7CB72507DCEAE9FD3", 15, "Nepravilnyi nomer uslugi"},
        {"C8329BFD06", 15, "Hello"},
        {"C2303BEC1E971B", 15, "Balance"},              // seven spare bits padded with CR
        {"C2303BEC1E9701", 15, "Balance"},              // or with zeros, by some networks
        // UCS-2 hex, as most sticks give DCS 72, and as a stick whose character set is UCS2
        // gives the default alphabet.
        {"04110430043B0430043D0441", 72, "Баланс"},
        {"003100300030002020BD", 72, "100 ?"},
        {"041E0441044204300442043E043A", 15, "Остаток"},
        {"1234", 72, "?"},
        {ansi("Баланс"), 72, "Баланс"},                  // already converted by the stick
        {"04110430043B0430043D0441", std::nullopt, "Баланс"},
        {"Balance 10 rub", std::nullopt, "Balance 10 rub"},
        {"C8329BFD06", 0x44, "C8329BFD06"},               // 8-bit data as it came
        {"04110430", 0x11, "Ба"},
    };
    for (const auto& c : cases) EXPECT_EQ(toUtf8(decodeUssdText(c.text, c.dcs)), c.shown) << c.text;
}

TEST(CodingScheme, NamesTheAlphabet) {
    struct Case {
        int dcs;
        Alphabet sms, ussd;
    } cases[] = {
        {0x00, Alphabet::Gsm7, Alphabet::Gsm7},     {0x08, Alphabet::Ucs2, Alphabet::Gsm7},
        {0x04, Alphabet::EightBit, Alphabet::Gsm7}, {0x0F, Alphabet::Gsm7, Alphabet::Gsm7}, // reserved: default
        {0x19, Alphabet::Ucs2, Alphabet::Gsm7},     {0x48, Alphabet::Ucs2, Alphabet::Ucs2},
        {0x44, Alphabet::EightBit, Alphabet::EightBit}, {0x40, Alphabet::Gsm7, Alphabet::Gsm7},
        {0xF4, Alphabet::EightBit, Alphabet::EightBit}, {0xF0, Alphabet::Gsm7, Alphabet::Gsm7},
        {0xE0, Alphabet::Ucs2, Alphabet::Gsm7},     {0x98, Alphabet::Gsm7, Alphabet::Ucs2},
        {0xC8, Alphabet::Gsm7, Alphabet::Gsm7},     {0x11, Alphabet::Gsm7, Alphabet::Ucs2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(smsAlphabet(c.dcs), c.sms) << c.dcs;
        EXPECT_EQ(ussdAlphabet(c.dcs), c.ussd) << c.dcs;
    }
}

// A message listed in PDU mode shows and sorts by the same time as one listed in text mode.
TEST(SmsDeliver, GivesTheTimeStampAsTextModeShowsIt) {
    struct Case {
        std::string pdu;
        const char* time;
    } cases[] = {
        // Source: python-gsmmodem, test/test_modem.py, its fake modem's PDU-mode CMGL=4.
        {"07917248014000F3240B917247587706F400003110824115248012C8329BFD06C9C373B8B82C97E741F034",
         "13/01/28,14:51:42+08"},
        {encodeSmsDeliver("+79161234567", "x", "42103121350048"), "24/01/13,12:53:00-04"},
        {encodeSmsDeliver("+79161234567", "x", "42103121350089"), "24/01/13,12:53:00-18"},
        {encodeSmsDeliver("+79161234567", "x", "4210312135F061"), ""}, // no decimal digit
    };
    for (const Case& c : cases) {
        const std::optional<SmsDeliver> message = decodeSmsDeliver(c.pdu);
        ASSERT_TRUE(message) << c.pdu;
        EXPECT_EQ(message->time, c.time) << c.pdu;
    }
}

} // namespace
} // namespace korvelin
