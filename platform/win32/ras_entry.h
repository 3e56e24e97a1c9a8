#pragma once

#include <windows.h>
#include <ras.h>

#include <cstdint>
#include <string>

#include "platform/dialup.h"

namespace korvelin::win32 {

// The RASENTRY that RasSetEntryProperties takes for the core's entry: every field from the
// entry of the same meaning, texts cut to their fields, addresses as dotted quads (one that
// does not read as one is 0.0.0.0, which lets the server choose).
RASENTRYW rasEntryOf(const DialEntry& entry);

// Reads "a.b.c.d" with each part 0..255; nothing else around it.
RASIPADDR ipAddressOf(const std::string& dottedQuad);

// A byte counter of 32 bits that the total follows past its wrap: `total` is the last total
// and `reading` the counter now. A reading below the total's low bits is taken for a wrap, as a
// connection's counters only grow; the total never goes down.
std::uint64_t followCounter(std::uint64_t total, std::uint32_t reading);

} // namespace korvelin::win32
