// The settings file's text: whatever parses, once saved and loaded again, gives the same
// values, and saving that again gives the same text.
#include <cstdlib>
#include <string_view>

#include "platform/linux/reg_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvelin;
    const std::optional<RegistryTrees> loaded = parseRegText({reinterpret_cast<const char*>(data), size});
    if (!loaded) return 0;
    const std::optional<std::string> saved = formatRegText(*loaded);
    if (!saved) return 0; // a name that cannot be written: the save refuses it, nothing is lost
    const std::optional<RegistryTrees> again = parseRegText(*saved);
    if (!again || !(*again == *loaded)) std::abort();
    if (formatRegText(*again) != saved) std::abort();
    return 0;
}
