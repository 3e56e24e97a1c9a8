#pragma once

#include <cstddef>
#include <string_view>

namespace korvelin {

class TForm1;

// Shows a signal level (+CSQ's first field) as its picture; a level outside the table keeps
// the picture shown.
void showSignalLevel(TForm1& form, int level);

// Some sticks report their signal of their own accord (the dialect's notice, Huawei's ^RSSI,
// every few seconds): in a session each notice completed by the bytes from `newFrom` on is
// shown at once, as the signal refresh shows its answer.
void takeSignalNotices(TForm1& form, std::string_view received, std::size_t newFrom);

} // namespace korvelin
