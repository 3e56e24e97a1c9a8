/*
 * Maps each key onto a Windows generic credential named after the service and key, converting
 * between the program's ANSI text and a UTF-16 blob. A read tells a missing credential apart from
 * other failures, and removing an absent one counts as success. The UTF-16 copies of a secret are
 * wiped once used.
 */
#include "platform/win32/credential_store.h"

#include <windows.h>
#include <wincred.h>

#include <vector>

#include "platform/win32/wide_text.h"

namespace korvelin::win32 {

std::wstring CredentialStore::targetName(const std::string& key) const { return wideFromAnsi(service_ + "/" + key); }

SecretStatus CredentialStore::read(const std::string& key, std::string& secret) {
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(targetName(key).c_str(), CRED_TYPE_GENERIC, 0, &credential))
        return GetLastError() == ERROR_NOT_FOUND ? SecretStatus::NotFound : SecretStatus::Unavailable;
    const auto* wide = reinterpret_cast<const wchar_t*>(credential->CredentialBlob);
    // The blob size is in bytes: 10 bytes give 5 characters.
    secret = ansiFromWide(std::wstring_view(wide, credential->CredentialBlobSize / sizeof(wchar_t)));
    // Wiped before CredFree, so the decrypted secret does not stay in freed memory.
    SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
    CredFree(credential);
    return SecretStatus::Ok;
}

SecretStatus CredentialStore::write(const std::string& key, const std::string& secret) {
    std::wstring target = targetName(key);
    std::wstring wide = wideFromAnsi(secret);
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.CredentialBlobSize = static_cast<DWORD>(wide.size() * sizeof(wchar_t));
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(wide.data());
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    const bool written = CredWriteW(&credential, 0);
    // Cleared whether or not the write succeeded.
    SecureZeroMemory(wide.data(), wide.size() * sizeof(wchar_t));
    return written ? SecretStatus::Ok : SecretStatus::Unavailable;
}

SecretStatus CredentialStore::remove(const std::string& key) {
    if (CredDeleteW(targetName(key).c_str(), CRED_TYPE_GENERIC, 0) || GetLastError() == ERROR_NOT_FOUND)
        return SecretStatus::Ok;
    return SecretStatus::Unavailable;
}

} // namespace korvelin::win32
