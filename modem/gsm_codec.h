#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The codings a network's texts come in (3GPP 23.038) and the SMS-DELIVER frame of a message
// read in PDU mode (3GPP 23.040), to and from the core's Windows-1251 text.
namespace korvelin {

// The alphabet a data coding scheme names.
enum class Alphabet { Gsm7, EightBit, Ucs2 };
// The alphabet of an SMS's data coding scheme; reserved values read as the default alphabet,
// as 23.038 asks.
Alphabet smsAlphabet(int dcs);
// The alphabet of a USSD answer's (cell broadcast) data coding scheme.
Alphabet ussdAlphabet(int dcs);

// Septets of the GSM default alphabet (one byte 0..127 each; ESC followed by a character of
// the extension table for € { } [ ] ~ \ | ^) to Windows-1251; '?' for what the code page lacks.
std::string gsmToAnsi(std::string_view septets);
// Windows-1251 to septets of the default alphabet and its extension; '?' for what it lacks.
std::string ansiToGsm(std::string_view ansiText);

// Septets packed eight into seven octets, the first septet in the low bits.
std::string packSeptets(std::string_view septets);
// `count` septets from packed octets, starting `skipBits` bits in (a user data header's fill).
std::string unpackSeptets(std::string_view octets, std::size_t count, std::size_t skipBits = 0);

// Hex digits (either case, no blanks) to bytes; nullopt for an odd length or another character.
std::optional<std::string> bytesOfHex(std::string_view hex);
std::string hexOfBytes(std::string_view bytes);

// The text of a USSD answer, as the +CUSD line carries it, in Windows-1251. With the default
// alphabet the stick gives the text as it is, or (Huawei E160 class) as packed septets in
// hex, or as UCS-2 hex when its character set is UCS2; with UCS-2 the hex is decoded; 8-bit
// data is shown as it came. `dcs` is nullopt when the line carried none.
std::string decodeUssdText(std::string_view text, std::optional<int> dcs);

// One received message as an SMS-DELIVER PDU in hex gives it, after the service centre's
// address: sender (a number, with '+' when international, or an alphanumeric name) and text,
// both in Windows-1251, and the time stamp. A user data header is skipped. nullopt when the
// hex is no DELIVER PDU.
struct SmsDeliver {
    std::string sender;
    std::string text;
    std::string time; // "yy/MM/dd,hh:mm:ss+zz" as text mode gives it; empty when unreadable
};
std::optional<SmsDeliver> decodeSmsDeliver(std::string_view hex);

// The SMS-DELIVER PDU in hex of a message from `sender` (digits with an optional leading '+',
// or a name, sent as alphanumeric) with the text in the default alphabet when every character
// has a septet, else in UCS-2. No service centre address is given (its length octet is 0).
std::string encodeSmsDeliver(std::string_view sender, std::string_view ansiText,
                             std::string_view timestamp = "42103121350061");

} // namespace korvelin
