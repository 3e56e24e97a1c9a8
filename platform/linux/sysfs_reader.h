#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvelin {

// The three ways the hardware scan reads sysfs. real() reads the machine's; the hardware
// view's fuzzer hands in a tree held in memory, as making a real one per input is too slow.
class SysfsReader {
public:
    virtual ~SysfsReader() = default;

    // The names in a folder; none when it cannot be read.
    virtual std::vector<std::string> names(const std::filesystem::path& folder) const = 0;
    // The path with every link followed to its end; nullopt when it leads nowhere or round
    // in a circle.
    virtual std::optional<std::filesystem::path> canonical(const std::filesystem::path& path) const = 0;
    // A small file's whole text; nullopt when it cannot be read.
    virtual std::optional<std::string> text(const std::filesystem::path& file) const = 0;

    static const SysfsReader& real();
};

} // namespace korvelin
