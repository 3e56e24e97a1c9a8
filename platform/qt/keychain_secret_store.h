#pragma once

#include <QString>

#include "platform/secret_store.h"

namespace korvelin {

// The desktop's secret service (Secret Service, KWallet, ...) through QtKeychain, under one
// service name. QtKeychain works asynchronously; each call here waits for its job in a
// local event loop, bounded by `timeoutMs`, so that a service that never answers cannot
// hang the program: it counts as unavailable. The plain-text fallback of QtKeychain stays
// off. Needs a running QCoreApplication; without one the service is unavailable.
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Korvelin"), int timeoutMs = 3000);

    SecretStatus read(const std::string& key, std::string& secret) override;
    SecretStatus write(const std::string& key, const std::string& secret) override;
    SecretStatus remove(const std::string& key) override;

private:
    QString service_;
    int timeoutMs_;
};

} // namespace korvelin
