#pragma once

#include <optional>
#include <string>
#include <string_view>

// New-message notices: with "Уведомлять о новых SMS" ticked, START asks the stick to announce
// each message it stores (+CMTI), and the message is shown in a balloon as soon as it is.
namespace korvelin {

class TForm1;

// The start line, with AT+CNMI's setting for the announcements joined to it when the box is
// ticked; unchanged otherwise.
std::string withNewMessageNotice(const TForm1& form, const std::string& startLine);

// The index a "+CMTI: <storage>,<index>" line announces; nullopt for any other line.
std::optional<int> announcedIndex(std::string_view line);

} // namespace korvelin
