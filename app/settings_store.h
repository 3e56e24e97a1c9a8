#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/secret_store.h"

namespace korvelin {

// Where the program keeps what it remembers, under HKEY_CURRENT_USER.
inline constexpr const char* kSettingsKeyPath = "Software\\Korvelin";
inline constexpr const char* kSettingsSection = "StrKey";
inline constexpr const char* kStartHiddenKeyPath = "Software\\Korvelin\\StartHidden";
inline constexpr const char* kStartHiddenValue = "StartHidden";
// The name of the start-with-the-session entry, and the secret service's key for the
// dial-up password.
inline constexpr const char* kAutostartName = "Korvelin";
inline constexpr const char* kPasswordName = "Password";

// The settings key "Software\Korvelin", opened (and created) once and held until the end.
// Texts live as REG_SZ in sections (subkeys; the program uses "StrKey"), the traffic
// window's bounds as binary data at the key itself. The dial-up password is the exception:
// it lives in the desktop's secret service and never in the settings.
//
// Without a registry (a test that does not use settings) every read gives its default and
// writes keep nothing.
class SettingsStore {
public:
    SettingsStore(Registry* registry, SecretStore* secrets);

    // The stored text, or `defaultText` when the section or the value is missing.
    std::string readText(const std::string& section, const std::string& name, const std::string& defaultText);
    // Creates the section when missing, then writes the text.
    void writeText(const std::string& section, const std::string& name, const std::string& text);
    // Binary data at the settings key itself; 0 when missing.
    std::size_t readBytes(const std::string& name, void* buffer, std::size_t capacity);
    void writeBytes(const std::string& name, const void* bytes, std::size_t size);

    // A flag of "StrKey", written "On" or "Off": on unless the stored text is exactly "Off";
    // a missing value is off.
    bool readFlag(const std::string& name);
    void writeFlag(const std::string& name, bool on);

    // "Network", the radio mode START selects: "AUTO" (the default), "GPRS" or "3G".
    std::string readNetworkMode();
    void writeNetworkMode(const std::string& mode);

    // A "Password" text left in the settings: then readPassword() must run at start to move
    // it, otherwise the secret service need not be asked before the password is wanted.
    bool passwordInSettings();
    // The dial-up password from the secret service. A "Password" text found in the
    // settings (written by an older or foreign program) is moved into the service and
    // removed from the settings; while no service answers it is used as it is.
    std::string readPassword();
    // Keeps the password in the secret service; the same text twice is stored once. While
    // no service answers, the password lives in this session only.
    void writePassword(const std::string& password);
    // The password field now shows `password`: when it cannot be kept beyond this session,
    // the user is told, once.
    void notePasswordShown(const std::string& password);

    // Messages for the user (Windows-1251): the settings file found unreadable, a password
    // that will not be kept. Each is given out once.
    std::vector<std::string> takeNotices();

private:
    enum class SecretService { Unknown, Answering, Silent };

    RegistryKey* settingsKey();
    std::unique_ptr<RegistryKey> openSection(const std::string& section, bool forWriting);
    SecretStatus storeSecret(const std::string& password);
    void noteSecretStatus(SecretStatus status);
    void removePasswordFromSettings();

    Registry* registry_;
    SecretStore* secrets_;
    std::unique_ptr<RegistryKey> key_;
    SecretService secretService_ = SecretService::Unknown;
    std::optional<std::string> passwordHandled_; // the text the secret service holds
    std::optional<std::string> passwordRefused_; // the last text it could not take
    bool toldSessionOnly_ = false;
    std::vector<std::string> notices_;
};

} // namespace korvelin
