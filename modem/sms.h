#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvelin {

// The part of the text before the first delimiter; the whole text when there is none.
std::string TextBefore(std::string_view text, std::string_view delimiter);
// 1-based position of the last occurrence of the marker in the text, 0 when absent.
std::int64_t LastMarkerPos(std::string_view marker, std::string_view text);
// The field between the last marker before the first delimiter (plus the one character after
// the marker) and that delimiter: "+CPMS: 3,20,..." with ":" and "," gives "3".
std::string CutFirstField(std::string_view text, std::string_view marker, std::string_view delimiter);

// The message count of the storage reply among the lines received: the first field of a
// complete +CPMS line; empty when no such line has come.
std::string storageCount(std::string_view received);
// The storage's size as the +CPMS line gives it (its second field); 0 when there is none.
int storageSize(std::string_view received);
// Whether the reply to "AT+CMGR=<index>" says the slot is empty: it ended with a bare OK or
// "+CMS ERROR: 321" (invalid index) and held no message.
bool isEmptySlotReply(std::string_view received, int index);

// One message as its AT+CMGR reply gives it.
struct SmsReply {
    std::string sender; // the header's address field, between its quotes
    std::string body;   // the message text, followed by CR LF CR LF as the reply frames it
    std::string text;   // the message text alone
    // The reply was a PDU (the stick in PDU mode): sender and text are decoded already.
    bool decoded = false;
};
// The sender as it is shown: decoded when it came as UCS-2 hex.
std::string shownSender(const SmsReply& reply);
// The reply to "AT+CMGR=<index>" among what was received since it was written: only a
// complete reply (up to its OK or error) that holds a +CMGR header counts. With the echo on,
// only what follows the command's own echo is looked at, so a late reply to the previous
// index is never taken for this one.
std::optional<SmsReply> findSmsReply(std::string_view received, int index);
// Whether the reply to "AT+CMGR=<index>" has come to a final line (OK or an error); a text
// line "OK" is one too, so a reading also waits for the reply to go quiet.
bool smsReplyComplete(std::string_view received, int index);

// A line "OK" inside a message text looks like the reply's end: a reply that holds messages
// has ended only when no byte has followed its last final line for this long.
inline constexpr std::int32_t kSmsQuietMs = 200;

} // namespace korvelin
