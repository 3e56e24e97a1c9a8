#pragma once

#include <map>
#include <string>

#include "platform/autostart.h"
#include "platform/secret_store.h"

// The simulated machine's autostart entries and secret service, in memory.
namespace korvelin::sim {

class SimAutostart : public Autostart {
public:
    bool add(const std::string& name, const std::string& executablePath) override {
        if (refuse) return false;
        entries[name] = executablePath;
        return true;
    }
    void remove(const std::string& name) override { entries.erase(name); }
    bool exists(const std::string& name) const override {
        return entries.count(name) != 0 || machineEntries.count(name) != 0;
    }
    std::string executablePath() const override { return exePath; }

    std::map<std::string, std::string> entries; // name -> command
    // Entries for every user of the machine, which this user cannot remove.
    std::map<std::string, std::string> machineEntries;
    std::string exePath = "/opt/korvelin/bin/korvelin";
    bool refuse = false; // the system refuses new entries
};

class SimSecretStore : public SecretStore {
public:
    SecretStatus read(const std::string& key, std::string& secret) override {
        ++calls;
        if (!available) return SecretStatus::Unavailable;
        const auto it = secrets.find(key);
        if (it == secrets.end()) return SecretStatus::NotFound;
        secret = it->second;
        return SecretStatus::Ok;
    }
    SecretStatus write(const std::string& key, const std::string& secret) override {
        ++calls;
        if (!available) return SecretStatus::Unavailable;
        secrets[key] = secret;
        return SecretStatus::Ok;
    }
    SecretStatus remove(const std::string& key) override {
        ++calls;
        if (!available) return SecretStatus::Unavailable;
        secrets.erase(key);
        return SecretStatus::Ok;
    }

    std::map<std::string, std::string> secrets;
    bool available = true; // false: no secret service answers
    int calls = 0;
};

} // namespace korvelin::sim
