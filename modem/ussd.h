#pragma once

#include <string>
#include <string_view>

namespace korvelin {

// One character of hexadecimal UCS-2 (four hex digits) as its Windows-1251 byte (0 to 255):
// '?' where the code page has none, as Windows shows such characters. A text that is no
// hexadecimal number gives 0.
int Ucs2CodeToAnsi(std::string_view code);

// Hexadecimal UCS-2 to Windows-1251 text: one character per complete group of four, the
// remainder dropped. The result may hold NUL characters.
std::string Ucs2HexToAnsi(std::string_view hex);

// Whether a text that came without a coding (an SMS body or sender in text mode) is
// hexadecimal UCS-2 rather than plain text: groups of four hex digits, each one a character of
// the scripts messages here are written in. Plain answers such as "2500 руб", a number like
// "0611" or "791612345678" are not.
bool isUcs2Hex(std::string_view text);

// Decodes a text only when it is hexadecimal UCS-2; otherwise gives the empty text.
std::string decodeIfUcs2(std::string_view text);

// The answer to a USSD request among what was received since it was sent.
struct UssdAnswer {
    enum class Kind {
        None,     // nothing yet
        Text,     // a +CUSD line with text
        Released, // only a release notice ("+CUSD: 2"), perhaps with text: another may follow
        NoText,   // a +CUSD line without text, or the request's own error result
    };
    Kind kind = Kind::None;
    std::string raw;  // the text as the line carried it
    std::string text; // decoded by the line's coding scheme, in Windows-1251
    bool furtherAction = false; // "+CUSD: 1": a menu, the network waits for a reply
};
// Only a +CUSD line at the start of a line is an answer: a double quote elsewhere in the
// buffer, or a message text inside a +CMGR reply that reads like one, is not. The quoted text
// is taken whole, line ends included; a line without quotes or without a coding scheme is an
// answer too. Of the error results only the request's own (the first final line after its
// echo, or after the request without echo) says that it failed.
UssdAnswer findUssdAnswer(std::string_view received);

} // namespace korvelin
