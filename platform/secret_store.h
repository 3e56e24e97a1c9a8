#pragma once

#include <string>

// The desktop's secret service, where the dial-up password is kept at rest. Keys and
// secrets are Windows-1251 text; a realisation converts at its edge. Every call returns
// within a bounded time: a service that does not answer counts as unavailable.
namespace korvelin {

enum class SecretStatus {
    Ok,
    NotFound,    // the service answered and holds nothing under this key
    Unavailable, // no service, it refused, or it did not answer in time
};

class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual SecretStatus read(const std::string& key, std::string& secret) = 0;
    virtual SecretStatus write(const std::string& key, const std::string& secret) = 0;
    // Nothing under the key counts as success.
    virtual SecretStatus remove(const std::string& key) = 0;
};

} // namespace korvelin
