#include "modem/gsm_codec.h"

#include <algorithm>
#include <array>

#include "app/text.h"
#include "modem/ussd.h"

namespace korvelin {
namespace {

constexpr char kEscape = 0x1B;

// The GSM 03.38 default alphabet: the Unicode code point of each septet (ESC shown as a blank,
// as a lone ESC is displayed).
constexpr std::array<char16_t, 128> kDefaultAlphabet = {
    u'@', 0x00A3, u'$', 0x00A5, 0x00E8, 0x00E9, 0x00F9, 0x00EC, 0x00F2, 0x00C7, u'\n', 0x00D8, 0x00F8, u'\r', 0x00C5, 0x00E5,
    0x0394, u'_', 0x03A6, 0x0393, 0x039B, 0x03A9, 0x03A0, 0x03A8, 0x03A3, 0x0398, 0x039E, u' ', 0x00C6, 0x00E6, 0x00DF, 0x00C9,
    u' ', u'!', u'"', u'#', 0x00A4, u'%', u'&', u'\'', u'(', u')', u'*', u'+', u',', u'-', u'.', u'/',
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':', u';', u'<', u'=', u'>', u'?',
    0x00A1, u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I', u'J', u'K', u'L', u'M', u'N', u'O',
    u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'W', u'X', u'Y', u'Z', 0x00C4, 0x00D6, 0x00D1, 0x00DC, 0x00A7,
    0x00BF, u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h', u'i', u'j', u'k', u'l', u'm', u'n', u'o',
    u'p', u'q', u'r', u's', u't', u'u', u'v', u'w', u'x', u'y', u'z', 0x00E4, 0x00F6, 0x00F1, 0x00FC, 0x00E0,
};

// The extension table, reached by ESC and the septet.
struct Extension {
    char septet;
    char16_t codePoint;
};
constexpr Extension kExtension[] = {
    {0x0A, 0x000C}, {0x14, u'^'}, {0x28, u'{'}, {0x29, u'}'}, {0x2F, u'\\'},
    {0x3C, u'['},   {0x3D, u'~'}, {0x3E, u']'}, {0x40, u'|'}, {0x65, 0x20AC},
};

// The septets of each Windows-1251 byte: one, two (ESC and one) or none.
struct Septets {
    char first = 0;
    char second = 0;
    int count = 0;
};
const std::array<Septets, 256>& septetsOfAnsi() {
    static const std::array<Septets, 256> table = [] {
        std::array<Septets, 256> t{};
        for (int s = 127; s >= 0; --s) { // the lower septet wins where two show alike (the blanks)
            if (s == kEscape) continue;
            const auto b = static_cast<unsigned char>(ansiByteOf(kDefaultAlphabet[static_cast<std::size_t>(s)]));
            if (b != '?' || s == '?') t[b] = {static_cast<char>(s), 0, 1};
        }
        for (const Extension& e : kExtension) {
            const auto b = static_cast<unsigned char>(ansiByteOf(e.codePoint));
            if (b != '?') t[b] = {kEscape, e.septet, 2};
        }
        return t;
    }();
    return table;
}

// UCS-2 big-endian octets to Windows-1251, one character per pair.
std::string ansiOfUcs2Octets(std::string_view octets) {
    std::string out;
    for (std::size_t i = 0; i + 1 < octets.size(); i += 2) {
        const auto cp = static_cast<char32_t>((static_cast<unsigned char>(octets[i]) << 8) |
                                              static_cast<unsigned char>(octets[i + 1]));
        out += ansiByteOf(cp);
    }
    return out;
}

// A septet a network's Latin text holds: letters, digits, punctuation, line ends, '@', '_' and
// the escape to the extension table. The accented and Greek capitals of the low rows are left
// out: a plain answer made only of hex digits unpacks into them.
bool plausibleSeptet(char s) { return s == 0 || s == '\n' || s == '\r' || s == 0x11 || s == kEscape || s >= 0x20; }

// Packed septets in hex, as Huawei sticks of the E160 class give a default-alphabet USSD
// answer: nullopt when the text does not read as one.
std::optional<std::string> unpackedUssd(std::string_view text) {
    const std::optional<std::string> octets = bytesOfHex(text);
    if (!octets || octets->size() < 2) return std::nullopt;
    std::string septets = unpackSeptets(*octets, octets->size() * 8 / 7);
    // Seven spare bits at the end hold a CR (or, from some networks, zeros) rather than a
    // character.
    if (octets->size() % 7 == 0 && !septets.empty() && (septets.back() == '\r' || septets.back() == 0))
        septets.pop_back();
    bool letter = false;
    for (char s : septets) {
        if (!plausibleSeptet(s)) return std::nullopt;
        letter = letter || isAsciiAlnum(s);
    }
    if (!letter) return std::nullopt;
    return septets;
}

// Reads a PDU's octets in order; every read past the end fails the whole decoding.
class OctetReader {
public:
    explicit OctetReader(std::string_view octets) : octets_(octets) {}
    std::optional<int> octet() {
        if (at_ >= octets_.size()) return std::nullopt;
        return static_cast<unsigned char>(octets_[at_++]);
    }
    std::optional<std::string_view> take(std::size_t n) {
        if (n > octets_.size() - at_) return std::nullopt;
        const std::string_view piece = octets_.substr(at_, n);
        at_ += n;
        return piece;
    }
    std::string_view rest() const { return octets_.substr(at_); }

private:
    std::string_view octets_;
    std::size_t at_ = 0;
};

// The service centre's time stamp (seven octets of decimal digits, low nibble first; the last
// is the zone in quarter hours, its sign in bit 3) as text mode shows it:
// "yy/MM/dd,hh:mm:ss+zz". Empty when a digit is no decimal one.
std::string timeStampText(std::string_view stamp) {
    std::string text;
    for (std::size_t i = 0; i < 7; ++i) {
        const auto octet = static_cast<unsigned char>(stamp[i]);
        const int tens = i == 6 ? (octet & 0x07) : (octet & 0x0F);
        const int units = octet >> 4;
        if (tens > 9 || units > 9) return {};
        if (i == 6) text += (octet & 0x08) ? '-' : '+';
        text += static_cast<char>('0' + tens);
        text += static_cast<char>('0' + units);
        if (i < 5) text += "//,::"[i];
    }
    return text;
}

// An address field's digits, semi-octets low nibble first; F pads an odd count.
std::string addressDigits(std::string_view octets, std::size_t count) {
    static constexpr char kDigits[] = "0123456789*#abc";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        const auto octet = static_cast<unsigned char>(octets[i / 2]);
        const int nibble = i % 2 == 0 ? octet & 0x0F : octet >> 4;
        if (nibble == 0x0F) break;
        out += kDigits[nibble];
    }
    return out;
}

constexpr int kTypeInternational = 0x10;
constexpr int kTypeAlphanumeric = 0x50;

// The originating address: its length counts semi-octets, its type says whether they are
// digits or a name in packed septets.
std::optional<std::string> readAddress(OctetReader& in) {
    const std::optional<int> length = in.octet();
    const std::optional<int> type = in.octet();
    if (!length || !type) return std::nullopt;
    const auto semiOctets = static_cast<std::size_t>(*length);
    const std::optional<std::string_view> field = in.take((semiOctets + 1) / 2);
    if (!field) return std::nullopt;
    if ((*type & 0x70) == kTypeAlphanumeric) return gsmToAnsi(unpackSeptets(*field, semiOctets * 4 / 7));
    const std::string digits = addressDigits(*field, semiOctets);
    return (*type & 0x70) == kTypeInternational && !digits.empty() ? "+" + digits : digits;
}

std::string addressField(std::string_view sender) {
    std::string out;
    const bool international = !sender.empty() && sender.front() == '+';
    const std::string_view digits = international ? sender.substr(1) : sender;
    if (!digits.empty() && consistsOf(digits, "0123456789")) {
        out += static_cast<char>(digits.size());
        out += static_cast<char>(international ? 0x91 : 0x81);
        for (std::size_t i = 0; i < digits.size(); i += 2) {
            const int low = digits[i] - '0';
            const int high = i + 1 < digits.size() ? digits[i + 1] - '0' : 0x0F;
            out += static_cast<char>(low | (high << 4));
        }
        return out;
    }
    std::string septets = ansiToGsm(sender.substr(0, 11)); // ten octets hold eleven septets
    if (septets.size() > 11) septets.resize(11);
    if (!septets.empty() && septets.back() == kEscape) septets.pop_back();
    const std::string packed = packSeptets(septets);
    out += static_cast<char>((septets.size() * 7 + 3) / 4);
    out += static_cast<char>(0xD0);
    out += packed;
    return out;
}

} // namespace

Alphabet smsAlphabet(int dcs) {
    const int group = (dcs >> 4) & 0x0F;
    if (group <= 0x07) { // general data coding, compressed or not, marked for deletion or not
        const int alphabet = (dcs >> 2) & 0x03;
        return alphabet == 1 ? Alphabet::EightBit : alphabet == 2 ? Alphabet::Ucs2 : Alphabet::Gsm7;
    }
    if (group == 0x0E) return Alphabet::Ucs2;                                     // waiting indication, UCS-2
    if (group == 0x0F) return (dcs & 0x04) != 0 ? Alphabet::EightBit : Alphabet::Gsm7; // data coding, class
    return Alphabet::Gsm7;
}

Alphabet ussdAlphabet(int dcs) {
    const int group = (dcs >> 4) & 0x0F;
    if (dcs == 0x11) return Alphabet::Ucs2;                            // UCS-2 after a language
    if (group >= 0x04 && group <= 0x07) return smsAlphabet(dcs & 0x3F); // general data coding
    if (group == 0x09) return smsAlphabet(dcs & 0x0F);                  // message with a header
    if (group == 0x0F) return smsAlphabet(dcs);
    return Alphabet::Gsm7;
}

std::string gsmToAnsi(std::string_view septets) {
    std::string out;
    out.reserve(septets.size());
    for (std::size_t i = 0; i < septets.size(); ++i) {
        const auto s = static_cast<unsigned char>(septets[i]) & 0x7F;
        if (s == kEscape && i + 1 < septets.size()) {
            const char next = static_cast<char>(septets[++i] & 0x7F);
            char16_t cp = kDefaultAlphabet[static_cast<unsigned char>(next)]; // what the table lacks shows as the main one
            for (const Extension& e : kExtension)
                if (e.septet == next) cp = e.codePoint;
            out += ansiByteOf(cp);
            continue;
        }
        out += ansiByteOf(kDefaultAlphabet[s]);
    }
    return out;
}

std::string ansiToGsm(std::string_view ansiText) {
    const std::array<Septets, 256>& table = septetsOfAnsi();
    std::string out;
    out.reserve(ansiText.size());
    for (char c : ansiText) {
        const Septets& s = table[static_cast<unsigned char>(c)];
        if (s.count == 0) {
            out += '?';
            continue;
        }
        out += s.first;
        if (s.count == 2) out += s.second;
    }
    return out;
}

std::string packSeptets(std::string_view septets) {
    std::string out((septets.size() * 7 + 7) / 8, '\0');
    for (std::size_t i = 0; i < septets.size(); ++i) {
        const auto value = static_cast<unsigned>(static_cast<unsigned char>(septets[i]) & 0x7F);
        const std::size_t bit = i * 7;
        out[bit / 8] = static_cast<char>(static_cast<unsigned char>(out[bit / 8]) | ((value << (bit % 8)) & 0xFF));
        if (bit % 8 > 1) out[bit / 8 + 1] = static_cast<char>(value >> (8 - bit % 8));
    }
    return out;
}

std::string unpackSeptets(std::string_view octets, std::size_t count, std::size_t skipBits) {
    std::string out;
    const std::size_t bits = octets.size() * 8;
    if (skipBits >= bits) return out;
    count = std::min(count, (bits - skipBits) / 7);
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t bit = skipBits + i * 7;
        unsigned value = static_cast<unsigned char>(octets[bit / 8]) >> (bit % 8);
        if (bit % 8 > 1) value |= static_cast<unsigned>(static_cast<unsigned char>(octets[bit / 8 + 1])) << (8 - bit % 8);
        out += static_cast<char>(value & 0x7F);
    }
    return out;
}

std::optional<std::string> bytesOfHex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexDigitValue(hex[i]);
        const int low = hexDigitValue(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
    }
    return out;
}

std::string hexOfBytes(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        out += kDigits[static_cast<unsigned char>(c) >> 4];
        out += kDigits[static_cast<unsigned char>(c) & 0x0F];
    }
    return out;
}

std::string decodeUssdText(std::string_view text, std::optional<int> dcs) {
    const Alphabet alphabet = dcs ? ussdAlphabet(*dcs) : Alphabet::Gsm7;
    if (alphabet == Alphabet::EightBit) return std::string(text);
    if (alphabet == Alphabet::Ucs2) {
        // A stick that converted the text to its own character set already gives it plain.
        const bool hex = !text.empty() && text.size() % 4 == 0 && bytesOfHex(text).has_value();
        return hex ? Ucs2HexToAnsi(text) : std::string(text);
    }
    if (isUcs2Hex(text)) return Ucs2HexToAnsi(text); // a stick whose character set is UCS2
    if (const std::optional<std::string> septets = unpackedUssd(text)) return gsmToAnsi(*septets);
    return std::string(text);
}

std::optional<SmsDeliver> decodeSmsDeliver(std::string_view hex) {
    const std::optional<std::string> octets = bytesOfHex(hex);
    if (!octets) return std::nullopt;
    OctetReader in(*octets);
    const std::optional<int> centreLength = in.octet();
    if (!centreLength || !in.take(static_cast<std::size_t>(*centreLength))) return std::nullopt;
    const std::optional<int> first = in.octet();
    if (!first || (*first & 0x03) != 0) return std::nullopt; // not an SMS-DELIVER
    SmsDeliver out;
    std::optional<std::string> sender = readAddress(in);
    const std::optional<int> protocol = in.octet();
    const std::optional<int> dcs = in.octet();
    const std::optional<std::string_view> stamp = in.take(7);
    const std::optional<int> length = in.octet();
    if (!sender || !protocol || !dcs || !stamp || !length) return std::nullopt;
    out.sender = std::move(*sender);
    out.time = timeStampText(*stamp);

    const std::string_view data = in.rest();
    const bool header = (*first & 0x40) != 0;
    const std::size_t headerOctets = header && !data.empty() ? static_cast<unsigned char>(data[0]) + 1u : 0u;
    const Alphabet alphabet = smsAlphabet(*dcs);
    if (alphabet == Alphabet::Gsm7) {
        // The length counts septets, the header's included; the text starts at the septet
        // boundary after the header.
        const std::size_t headerSeptets = (headerOctets * 8 + 6) / 7;
        const auto septets = static_cast<std::size_t>(*length);
        if (septets > headerSeptets)
            out.text = gsmToAnsi(unpackSeptets(data, septets - headerSeptets, headerSeptets * 7));
        return out;
    }
    const std::string_view body = data.substr(0, std::min<std::size_t>(*length, data.size()));
    const std::string_view text = headerOctets < body.size() ? body.substr(headerOctets) : std::string_view();
    out.text = alphabet == Alphabet::Ucs2 ? ansiOfUcs2Octets(text) : std::string(text);
    return out;
}

std::string encodeSmsDeliver(std::string_view sender, std::string_view ansiText, std::string_view timestamp) {
    std::string pdu;
    pdu += '\0';   // no service centre address
    pdu += '\x04'; // SMS-DELIVER, no more messages to send
    pdu += addressField(sender);
    pdu += '\0'; // protocol identifier
    const std::string septets = ansiToGsm(ansiText);
    const bool defaultAlphabet = septets.size() <= 160 && gsmToAnsi(septets) == ansiText;
    pdu += static_cast<char>(defaultAlphabet ? 0x00 : 0x08);
    pdu += bytesOfHex(timestamp).value_or(std::string(7, '\0')).substr(0, 7);
    if (defaultAlphabet) {
        pdu += static_cast<char>(septets.size());
        pdu += packSeptets(septets);
        return hexOfBytes(pdu);
    }
    std::string ucs2;
    for (char c : ansiText.substr(0, 70)) {
        const char32_t cp = unicodeOf(c);
        ucs2 += static_cast<char>(cp >> 8);
        ucs2 += static_cast<char>(cp & 0xFF);
    }
    pdu += static_cast<char>(ucs2.size());
    pdu += ucs2;
    return hexOfBytes(pdu);
}

} // namespace korvelin
