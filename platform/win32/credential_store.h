#pragma once

#include <string>

#include "platform/secret_store.h"

namespace korvelin::win32 {

// The user's Windows Credential Manager: each key is a generic credential named
// "<service>/<key>", kept for this user on this machine and encrypted by Windows; the
// secret is stored as UTF-16, as Windows' own tools store generic credentials.
class CredentialStore : public SecretStore {
public:
    explicit CredentialStore(std::string service = "Korvelin") : service_(std::move(service)) {}

    SecretStatus read(const std::string& key, std::string& secret) override;
    SecretStatus write(const std::string& key, const std::string& secret) override;
    SecretStatus remove(const std::string& key) override;

private:
    std::wstring targetName(const std::string& key) const;

    std::string service_;
};

} // namespace korvelin::win32
