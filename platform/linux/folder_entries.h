#pragma once

#include <filesystem>
#include <system_error>

namespace korvelin {

// A folder's entries for a range-for that never throws. A folder that cannot be opened has
// none, and one that stops being readable part way (/dev/serial/by-id while a stick
// re-enumerates, a sysfs folder of a device going away) ends where the reading failed;
// std::filesystem::directory_iterator would throw from its increment there.
class FolderEntries {
public:
    explicit FolderEntries(const std::filesystem::path& folder) : first_(folder, openError_) {}

    class Iterator {
    public:
        explicit Iterator(std::filesystem::directory_iterator at = {}) : at_(std::move(at)) {}
        const std::filesystem::directory_entry& operator*() const { return *at_; }
        const std::filesystem::directory_entry* operator->() const { return &*at_; }
        Iterator& operator++() {
            std::error_code ec;
            at_.increment(ec);
            if (ec) at_ = {};
            return *this;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }

    private:
        std::filesystem::directory_iterator at_;
    };

    Iterator begin() const { return Iterator(first_); }
    Iterator end() const { return Iterator(); }

private:
    std::error_code openError_; // before first_: the constructor fills it
    std::filesystem::directory_iterator first_;
};

} // namespace korvelin
