/*
 * Keeps the program's settings in the registry under the current user's settings key, and the
 * dial-up password in a secret store, while queuing messages for the user. Texts go through a
 * section subkey opened fresh for each call. Binary data goes to the settings key itself, which
 * the constructor opens and key_ then holds. The password path moves a copy found in the settings
 * into the secret store. It remembers which text the store holds or last refused, so repeated
 * saves do nothing, and it tracks whether the store answered, so the session-only notice is queued
 * at most once. Notices collect in notices_ until takeNotices() hands them over.
 */
#include "app/settings_store.h"

#include <utility>

#include "app/registry_access.h"
#include "app/text.h"

namespace korvelin {
namespace {

// For the section "StrKey" this gives "Software\Korvelin\StrKey", a subkey of the settings key.
std::string sectionPath(const std::string& section) { return std::string(kSettingsKeyPath) + "\\" + section; }

} // namespace

SettingsStore::SettingsStore(Registry* registry, SecretStore* secrets) : registry_(registry), secrets_(secrets) {
    // Without a registry nothing is opened or reported, and every later read gives its default.
    if (!registry_) return;
    const std::string keptAs = registry_->unreadableKeptAs();
    if (!keptAs.empty())
        notices_.push_back(ansi("Файл настроек не читается; он сохранён как ") + keptAs +
                           ansi(". Программа запущена с настройками по умолчанию."));
    if (registry_->unreadableLeftInPlace())
        notices_.push_back(ansi("Файл настроек недоступен для чтения; настройки не будут сохранены."));
    // Opening here creates the key when missing; if it fails, key_ stays empty and settingsKey()
    // tries again on each later call.
    settingsKey();
}

RegistryKey* SettingsStore::settingsKey() {
    if (!key_ && registry_)
        key_ = registry_->openKey(RegistryRoot::CurrentUser, kSettingsKeyPath, kKeyAllAccess, true);
    return key_.get();
}

std::unique_ptr<RegistryKey> SettingsStore::openSection(const std::string& section, bool forWriting) {
    if (!registry_) return nullptr;
    // Reads ask only for read rights and never create the section; writes ask for all access and
    // create it, so a read alone never adds a subkey.
    return registry_->openKey(RegistryRoot::CurrentUser, sectionPath(section),
                              forWriting ? kKeyAllAccess : kKeyRead, forWriting);
}

std::string SettingsStore::readText(const std::string& section, const std::string& name,
                                    const std::string& defaultText) {
    const auto key = openSection(section, false);
    if (!key) return defaultText;
    // A value of another type throws from readTextValue instead of giving the default.
    return readTextValue(*key, name).value_or(defaultText);
}

void SettingsStore::writeText(const std::string& section, const std::string& name, const std::string& text) {
    if (!registry_) return;
    // A section that cannot be opened or created reaches writeTextValue as a null key and fails as
    // a refused write.
    writeTextValue(openSection(section, true).get(), name, text);
}

std::size_t SettingsStore::readBytes(const std::string& name, void* buffer, std::size_t capacity) {
    RegistryKey* key = settingsKey();
    return key ? readBinaryValue(*key, name, buffer, capacity) : 0;
}

void SettingsStore::writeBytes(const std::string& name, const void* bytes, std::size_t size) {
    if (!registry_) return;
    writeBinaryValue(settingsKey(), name, bytes, size);
}

// Only the exact text "Off" or a missing value reads as off: "On", "" and "off" all read as on.
bool SettingsStore::readFlag(const std::string& name) { return readText(kSettingsSection, name, "Off") != "Off"; }

void SettingsStore::writeFlag(const std::string& name, bool on) {
    writeText(kSettingsSection, name, on ? "On" : "Off");
}

std::string SettingsStore::readNetworkMode() { return readText(kSettingsSection, "Network", "AUTO"); }

void SettingsStore::writeNetworkMode(const std::string& mode) { writeText(kSettingsSection, "Network", mode); }

bool SettingsStore::passwordInSettings() {
    const auto key = openSection(kSettingsSection, false);
    return key && valueExists(*key, kPasswordName);
}

std::string SettingsStore::readPassword() {
    std::optional<std::string> inSettings;
    if (const auto key = openSection(kSettingsSection, false)) inSettings = readTextValue(*key, kPasswordName);
    // A copy in the settings comes first; it is deleted there only once the service reports Ok,
    // otherwise it stays and is still returned for this session.
    if (inSettings) {
        if (storeSecret(*inSettings) == SecretStatus::Ok) {
            passwordHandled_ = *inSettings;
            removePasswordFromSettings();
        }
        return *inSettings;
    }
    std::string secret;
    const SecretStatus status = secrets_ ? secrets_->read(kPasswordName, secret) : SecretStatus::Unavailable;
    noteSecretStatus(status);
    // With no service answering the result is empty and passwordHandled_ stays unset, which lets
    // writePassword skip the empty field later.
    if (status == SecretStatus::Unavailable) return {};
    passwordHandled_ = secret;
    return secret;
}

void SettingsStore::writePassword(const std::string& password) {
    // A text the service already holds, or has just refused, is not sent again: a second save of
    // the same refused text returns here.
    if (passwordHandled_ == password || passwordRefused_ == password) return;
    // The service could not be read at start (a keyring not up yet when the session starts us):
    // the field is empty because nothing was read, and must not erase what the service keeps.
    if (password.empty() && !passwordHandled_) return;
    if (storeSecret(password) == SecretStatus::Ok) {
        passwordHandled_ = password;
        passwordRefused_.reset();
        removePasswordFromSettings();
        return;
    }
    // Asked again with the same text (the exit saves twice), a silent service is not
    // waited for a second time.
    passwordRefused_ = password;
    notePasswordShown(password);
}

void SettingsStore::notePasswordShown(const std::string& password) {
    if (password.empty() || secretService_ != SecretService::Silent || toldSessionOnly_) return;
    toldSessionOnly_ = true;
    notices_.push_back(ansi("Хранилище паролей недоступно: пароль будет действовать только до выхода из программы."));
}

// Hands over the queued notices and leaves the queue empty, so each is told once.
std::vector<std::string> SettingsStore::takeNotices() { return std::exchange(notices_, {}); }

SecretStatus SettingsStore::storeSecret(const std::string& password) {
    SecretStatus status = SecretStatus::Unavailable;
    // An empty text deletes the entry instead of storing an empty one; without a secret store the
    // status is Unavailable.
    if (secrets_) status = password.empty() ? secrets_->remove(kPasswordName) : secrets_->write(kPasswordName, password);
    noteSecretStatus(status);
    return status;
}

void SettingsStore::noteSecretStatus(SecretStatus status) {
    // Any status but Unavailable counts as answering, failures included; while it is still
    // Unknown, notePasswordShown stays quiet.
    secretService_ = status == SecretStatus::Unavailable ? SecretService::Silent : SecretService::Answering;
}

// Only once the password is safe in the secret service: until then the settings' copy is
// all the user has.
void SettingsStore::removePasswordFromSettings() {
    // The read-only check comes first because opening for writing would create a missing section
    // just to find no value in it.
    if (const auto key = openSection(kSettingsSection, false); !key || !valueExists(*key, kPasswordName)) return;
    if (const auto key = openSection(kSettingsSection, true)) key->deleteValue(kPasswordName);
}

} // namespace korvelin
