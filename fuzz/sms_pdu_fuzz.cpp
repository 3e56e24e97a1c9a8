// SMS-DELIVER PDUs: any hex decodes without reading past its end, and a message encoded from a
// sender, a text and a time stamp decodes to the same sender, text and time, in the default
// alphabet as in UCS-2, from a number as from a name.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "app/text.h"
#include "modem/gsm_codec.h"

namespace {

using namespace korvelin;

// The sender as it decodes: a name of up to eleven characters of the default alphabet, or a
// number of up to twenty digits.
std::string senderOf(std::string_view bytes) {
    const bool number = !bytes.empty() && (bytes[0] & 1) != 0;
    std::string out;
    for (std::size_t i = 1; i < bytes.size() && out.size() < (number ? 20u : 11u); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (number) {
            out += static_cast<char>('0' + b % 10);
        } else if (isAsciiAlnum(static_cast<char>(b)) || std::string_view(" !\"#%&'()*+,-./:;<=>?").find(static_cast<char>(b)) != std::string_view::npos) {
            out += static_cast<char>(b); // characters that have one septet each
        }
    }
    if (number && (bytes[0] & 2) != 0) out.insert(0, "+");
    return out;
}

// A service centre time stamp made of the bytes' decimal digits, as the PDU holds it (each
// octet's two digits swapped, the zone's sign in bit 3), and as text mode shows it.
std::pair<std::string, std::string> timeStampOf(std::string_view bytes) {
    std::string octets;
    std::string shown;
    for (std::size_t i = 0; i < 7; ++i) {
        const auto b = static_cast<unsigned char>(i < bytes.size() ? bytes[i] : 0);
        const int tens = i == 6 ? b % 8 : b % 10;
        const int units = b / 10 % 10;
        const bool west = i == 6 && b >= 128;
        if (i == 6) shown += west ? '-' : '+';
        shown += static_cast<char>('0' + tens);
        shown += static_cast<char>('0' + units);
        if (i < 5) shown += "//,::"[i];
        octets += static_cast<char>(units << 4 | tens | (west ? 8 : 0));
    }
    return {hexOfBytes(octets), shown};
}

} // namespace

// The input is hex for the decoder; its bytes also give a sender (the first fifth) and a text
// (the rest) for the round trip.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (const std::optional<SmsDeliver> message = decodeSmsDeliver(bytes)) {
        if (message->text.size() > bytes.size() || message->sender.size() > bytes.size()) std::abort();
    }

    const std::size_t split = size / 5;
    const std::string sender = senderOf(bytes.substr(0, split));
    std::string text = bytes.substr(split, 70);
    for (char& c : text)
        if (c == '\0' || static_cast<unsigned char>(c) == 0x98) c = ' '; // no character of a text
    const auto [stamp, time] = timeStampOf(bytes);
    const std::string pdu = encodeSmsDeliver(sender, text, stamp);
    const std::optional<SmsDeliver> back = decodeSmsDeliver(pdu);
    if (!back || back->sender != sender || back->text != text || back->time != time) std::abort();
    // Whatever cuts the PDU short is no message or a shorter one, never a read past its end.
    const std::optional<SmsDeliver> cut = decodeSmsDeliver(std::string_view(pdu).substr(0, pdu.size() - 2));
    if (cut && cut->text.size() > text.size()) std::abort();
    return 0;
}
