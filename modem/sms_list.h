#pragma once

#include <string>
#include <string_view>
#include <vector>

// The messages window's exchanges: every message on the SIM listed in one reply, and one
// message deleted by the stick's own index.
namespace korvelin {

class TForm1;

// One message of a listing, its texts decoded as a reading decodes them (Windows-1251).
struct ListedSms {
    int index = 0;      // the stick's own index, for its deletion
    bool unread = false;
    std::string sender;
    std::string time;   // "yy/MM/dd,hh:mm:ss+zz" as the stick gives it
    std::string text;
};

struct SmsListing {
    enum class State {
        Pending, // the reply has not come to its end yet
        Listed,
        Failed,
    };
    State state = State::Pending;
    std::vector<ListedSms> messages; // in the stick's order
    std::string failure;             // the stick's final line when it failed
};

// The listing among what was received since "AT+CMGL=\"ALL\"" was written. A message's text
// runs from its header to the next header or to the reply's last final line, so a text with
// commas, quotes, line breaks or a line "OK" of its own is taken whole; an unsolicited line
// the stick put between two messages is left out. With the echo on, only what follows the
// command's echo counts.
SmsListing parseSmsListing(std::string_view received);

// Newest first, by the stick's time stamps; a message without a readable time goes last.
void sortNewestFirst(std::vector<ListedSms>& messages);

// What a final error line of an SMS command means, in words for the user (Windows-1251):
// the +CMS ERROR causes a stick gives when a message cannot be read, stored or sent.
std::string smsFailureText(std::string_view finalLine);

// The exchanges, each run to its end inside the session (the signal poll waits meanwhile).
// A listing that fails says why in `failure`. Deleting answers whether the stick said OK.
SmsListing listMessages(TForm1& form);
bool deleteMessage(TForm1& form, int index, std::string* failure = nullptr);

} // namespace korvelin
