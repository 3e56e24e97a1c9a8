/*
 * Reads sysfs straight from the filesystem behind the SysfsReader interface, and real() hands out
 * one shared instance of that reader.
 */
#include "platform/linux/sysfs_reader.h"

#include <system_error>

#include "platform/linux/files.h"
#include "platform/linux/folder_entries.h"

namespace korvelin {
namespace fs = std::filesystem;

namespace {

class RealSysfs final : public SysfsReader {
public:
    std::vector<std::string> names(const fs::path& folder) const override {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : FolderEntries(folder)) found.push_back(entry.path().filename().string());
        return found;
    }
    std::optional<fs::path> canonical(const fs::path& path) const override {
        std::error_code ec;
        fs::path resolved = fs::canonical(path, ec);
        // An error code instead of an exception, so a broken or circular link becomes nullopt.
        if (ec) return std::nullopt;
        return resolved;
    }
    std::optional<std::string> text(const fs::path& file) const override {
        std::string contents;
        // Missing and unreadable files both give nullopt.
        if (readWholeFile(file.string(), contents) != FileRead::Ok) return std::nullopt;
        return contents;
    }
};

} // namespace

const SysfsReader& SysfsReader::real() {
    // A function-local static, built on the first call and reused after.
    static const RealSysfs reader;
    return reader;
}

} // namespace korvelin
