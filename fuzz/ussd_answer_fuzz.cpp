// The USSD answer among any received text: an answer's raw text is a piece of what came, and
// an answer once found stays the same however much more arrives after it. A +CUSD line built
// from any text without quotes (line ends included) gives that text back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "modem/ussd.h"

namespace {

using namespace korvelin;

bool sameAnswer(const UssdAnswer& a, const UssdAnswer& b) {
    return a.kind == b.kind && a.raw == b.raw && a.text == b.text;
}

} // namespace

// The last byte says where the received text is cut in two; the rest is what the port received.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string received(reinterpret_cast<const char*>(data), size - 1);
    const UssdAnswer answer = findUssdAnswer(received);
    if (!answer.raw.empty() && received.find(answer.raw) == std::string::npos) std::abort();
    if (answer.kind == UssdAnswer::Kind::None && !answer.raw.empty()) std::abort();

    // A text answer found in the first part of what came is the answer of the whole.
    const std::string head = received.substr(0, data[size - 1] % (received.size() + 1));
    const UssdAnswer early = findUssdAnswer(head);
    if (early.kind == UssdAnswer::Kind::Text && !sameAnswer(early, answer)) std::abort();

    // Any text without quotes, quoted with a coding scheme, comes back whole.
    std::string text = received;
    for (char& c : text)
        if (c == '"') c = '\'';
    const UssdAnswer built = findUssdAnswer("\r\n+CUSD: 1,\"" + text + "\",15\r\n");
    if (!text.empty() && (built.kind != UssdAnswer::Kind::Text || built.raw != text)) std::abort();
    return 0;
}
