// The listing of every message over any received text: each message comes from a header of
// the reply, its time holds no quote and neither does a text mode sender, a failure is the
// stick's own error line, and whatever came before the command's echo changes nothing. Sorting
// keeps every message.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "modem/reply_collector.h"
#include "modem/sms_list.h"

namespace {

using namespace korvelin;

bool contains(std::string_view text, std::string_view piece) { return text.find(piece) != std::string_view::npos; }

bool sameListing(const SmsListing& a, const SmsListing& b) {
    if (a.state != b.state || a.failure != b.failure || a.messages.size() != b.messages.size()) return false;
    for (std::size_t i = 0; i < a.messages.size(); ++i) {
        const ListedSms& x = a.messages[i];
        const ListedSms& y = b.messages[i];
        if (x.index != y.index || x.unread != y.unread || x.sender != y.sender || x.time != y.time || x.text != y.text)
            return false;
    }
    return true;
}

// A PDU mode header ("+CMGL: <index>,<status digit>,...") brings a sender decoded from the PDU,
// whose name may hold any character of the GSM alphabet, quotes among them.
bool listsPdus(std::string_view received) {
    for (std::size_t at = received.find("+CMGL:"); at != std::string_view::npos; at = received.find("+CMGL:", at + 1)) {
        const std::vector<std::string> fields = answerFields(received.substr(at, received.find_first_of("\r\n", at) - at));
        if (fields.size() > 1 && fields[1].size() == 1 && fields[1][0] >= '0' && fields[1][0] <= '9') return true;
    }
    return false;
}

} // namespace

// The last byte says where a second reading of the same text starts; the rest is what the
// port received.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string received(reinterpret_cast<const char*>(data), size - 1);
    const SmsListing listing = parseSmsListing(received);

    if (listing.state == SmsListing::State::Failed && !isErrorResult(listing.failure)) std::abort();
    if (listing.state != SmsListing::State::Listed && !listing.messages.empty()) std::abort();
    for (const ListedSms& m : listing.messages) {
        if (m.index < 0 || !contains(received, "+CMGL:")) std::abort();
        if (contains(m.time, "\"") || (contains(m.sender, "\"") && !listsPdus(received))) std::abort();
    }

    std::vector<ListedSms> sorted = listing.messages;
    sortNewestFirst(sorted);
    if (sorted.size() != listing.messages.size()) std::abort();
    for (const ListedSms& m : listing.messages)
        if (std::none_of(sorted.begin(), sorted.end(), [&](const ListedSms& s) { return s.index == m.index; })) std::abort();

    // Whatever came before the command's echo changes nothing.
    const std::string tail = received.substr(data[size - 1] % (received.size() + 1));
    if (contains(tail, "AT+CMGL=\"ALL\"\r") && !sameListing(listing, parseSmsListing(tail))) std::abort();
    return 0;
}
