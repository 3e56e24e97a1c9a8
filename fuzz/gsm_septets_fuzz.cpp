// The default alphabet over any bytes: septets packed and unpacked give back what was packed,
// in as many octets as 23.038 says; a text the alphabet holds reads back from its septets;
// and a USSD answer in any coding decodes without reading past what came.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/text.h"
#include "modem/gsm_codec.h"
#include "modem/ussd.h"

namespace {

using namespace korvelin;

// A text of the code page whose every character has a septet (or two, after ESC).
bool inDefaultAlphabet(std::string_view ansiText) { return gsmToAnsi(ansiToGsm(ansiText)) == ansiText; }

} // namespace

// The first byte picks a coding scheme for the USSD decoding; all bytes are the rest's input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    std::string septets = bytes;
    for (char& c : septets) c = static_cast<char>(c & 0x7F);
    const std::string packed = packSeptets(septets);
    if (packed.size() != (septets.size() * 7 + 7) / 8) std::abort();
    if (unpackSeptets(packed, septets.size()) != septets) std::abort();
    if (unpackSeptets(packed, septets.size() + 8).size() > packed.size() * 8 / 7) std::abort();
    const auto hex = bytesOfHex(hexOfBytes(packed));
    if (!hex || *hex != packed) std::abort();

    // Windows-1251 to the alphabet and back: what the alphabet holds comes back as it was.
    const std::string gsm = ansiToGsm(bytes);
    for (char c : gsm)
        if ((c & 0x80) != 0) std::abort();
    if (inDefaultAlphabet(bytes) && gsmToAnsi(gsm) != bytes) std::abort();
    if (gsmToAnsi(septets).size() > septets.size()) std::abort();

    if (size == 0) return 0;
    const std::string text = bytes.substr(1);
    const std::string shown = decodeUssdText(text, data[0] == 0xFF ? std::nullopt : std::optional<int>(data[0]));
    if (shown.size() > text.size()) std::abort();

    // A default-alphabet answer with a letter in it, packed into hex as Huawei sticks send it,
    // reads back whole, unless its hex also reads as UCS-2 text, which is tried first.
    std::string answer;
    bool letter = false;
    for (char c : text) {
        if (!isAsciiAlnum(c) && c != ' ' && c != '.' && c != ':') continue;
        answer += c;
        letter = letter || isAsciiAlnum(c);
    }
    const std::string packedHex = hexOfBytes(packSeptets(answer));
    if (letter && answer.size() >= 2 && !isUcs2Hex(packedHex) && decodeUssdText(packedHex, 15) != answer) std::abort();
    return 0;
}
