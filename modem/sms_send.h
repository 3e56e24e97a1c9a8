#pragma once

#include <string>
#include <string_view>
#include <vector>

// Sending a message from the "Написать" form: text in the GSM alphabet goes as text, any other
// as UCS-2; a long one as consecutive messages.
namespace korvelin {

class TForm1;

// The characters and messages a text takes, as a phone's counter shows them: 160 characters
// of the GSM alphabet in one message (the extension's [ ] { } ~ \ | ^ take two), 153 in each
// of several; 70 and 67 in UCS-2.
struct SmsSize {
    bool ucs2 = false;
    int units = 0;    // septets, or UCS-2 characters
    int parts = 0;    // messages; 0 for an empty text
    int perPart = 0;  // what one message holds: 160 or 153, 70 or 67
};
SmsSize smsSize(std::string_view ansiText);
// "12 / 160, SMS: 1", in Windows-1251.
std::string smsCounterText(std::string_view ansiText);

// The text as it can be sent: line breaks (CR LF, CR) become one LF, the other control
// characters (Ctrl+Z and ESC among them, which would end or cancel the message before its
// end) are left out.
std::string sendableSmsText(std::string_view ansiText);
// The text cut into its messages, none over its size, an extension character never apart
// from its escape.
std::vector<std::string> smsPartsOf(std::string_view ansiText);

// A number the stick may be given: digits with an optional "+" before them, at most 20
// characters in all.
bool isSmsNumber(std::string_view number);

struct SmsSendResult {
    bool sent = false;
    int partsSent = 0;
    std::vector<int> references; // the network's +CMGS reference of each message sent
    std::string failure;         // why it was not sent, in words (Windows-1251)
};
// Sends the text to the number, part after part: AT+CMGS, its "> " prompt, the text,
// Ctrl+Z, and the +CMGS reply. UCS-2 text is sent with the character set UCS2 and the coding
// 8 (AT+CSCS, AT+CSMP), which are set back to what they were after.
SmsSendResult sendSms(TForm1& form, std::string_view number, std::string_view ansiText);

} // namespace korvelin
