/*
 * Presents two device classes, modems and ports, as a read-only key tree: the root holds the two
 * class keys, each class key holds one numbered subkey per interface of its kind, and values come
 * from the interface fields. Every query splits the path, and members re-reads source_() to keep
 * only that class's interfaces, so numbering follows the source's current order.
 */
#include "platform/common/device_classes_view.h"

#include <cstdio>

namespace korvelin {
namespace {

// Zero-padded to four digits, e.g. 3 gives "0003"; 12345 stays "12345".
std::string keyNumber(std::size_t n) {
    char text[24];
    std::snprintf(text, sizeof text, "%04zu", n);
    return text;
}

// The interface whose numbered key is `number`; nullptr when there is none.
const DeviceClassesView::Interface* numbered(const std::vector<DeviceClassesView::Interface>& list,
                                             const std::string& number) {
    // Matches only the exact key text, so "3" or "00003" finds nothing while "0003" gives list[3].
    for (std::size_t n = 0; n < list.size(); ++n)
        if (number == keyNumber(n)) return &list[n];
    return nullptr;
}

} // namespace

std::optional<std::vector<DeviceClassesView::Interface>> DeviceClassesView::members(const KeyPath& parts) const {
    const bool modem = sameRegistryName(parts.at(0), kModemClass);
    // Any other first part gives nullopt, which callers treat as an absent key.
    if (!modem && !sameRegistryName(parts.at(0), kPortsClass)) return std::nullopt;
    std::vector<Interface> found;
    for (Interface& i : source_())
        if (i.modemClass == modem) found.push_back(std::move(i));
    return found;
}

bool DeviceClassesView::keyExists(const std::string& path) const {
    const KeyPath parts = splitKeyPath(path);
    // An empty path is the root, which always exists.
    if (parts.empty()) return true;
    if (parts.size() > 2) return false;
    const auto list = members(parts);
    return list && (parts.size() == 1 || numbered(*list, parts[1]));
}

std::vector<std::string> DeviceClassesView::subkeyNames(const std::string& path) const {
    const KeyPath parts = splitKeyPath(path);
    if (parts.empty()) return {kModemClass, kPortsClass};
    if (parts.size() != 1) return {};
    std::vector<std::string> numbers;
    if (const auto list = members(parts))
        for (std::size_t n = 0; n < list->size(); ++n) numbers.push_back(keyNumber(n));
    return numbers;
}

bool DeviceClassesView::value(const std::string& path, const std::string& name, RegistryValue& value) const {
    const KeyPath parts = splitKeyPath(path);
    if (parts.empty() || parts.size() > 2) return false;
    const auto list = members(parts);
    if (!list) return false;
    const bool modem = sameRegistryName(parts[0], kModemClass);
    const auto text = [&value](const std::string& t) {
        // The text is stored with its terminating NUL.
        value = RegistryValue{RegistryType::Sz, t + '\0'};
        return true;
    };
    if (parts.size() == 1) return sameRegistryName(name, "Class") && text(modem ? "Modem" : "Ports");
    const Interface* i = numbered(*list, parts[1]);
    if (!i) return false;
    if (sameRegistryName(name, "DriverDesc")) return text(i->driverDesc);
    // The COM name goes under a different value name per class; an empty one leaves the value
    // absent.
    const char* portValue = modem ? "AttachedTo" : "AssignedPortForQCDevice";
    if (sameRegistryName(name, portValue) && !i->comName.empty()) return text(i->comName);
    return false;
}

} // namespace korvelin
