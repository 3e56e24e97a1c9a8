#include <gtest/gtest.h>

#include <windows.h>
#include <wincred.h>

#include "app/text.h"
#include "platform/win32/credential_store.h"
#include "platform/win32/wide_text.h"

namespace korvelin::win32 {
namespace {

// Against the prefix's real credential store, under a service of the tests' own.
TEST(CredentialStore, SecretsRoundTripStoredAsWindowsToolsShowThemAndGoAway) {
    CredentialStore store("KorvelinTests");
    const std::string key = ansi("Пароль");
    store.remove(key);
    std::string secret = "left alone";
    EXPECT_EQ(store.read(key, secret), SecretStatus::NotFound);
    EXPECT_EQ(secret, "left alone");

    const std::string password = ansi("пароль; с \"кавычками\"");
    ASSERT_EQ(store.write(key, password), SecretStatus::Ok);
    ASSERT_EQ(store.read(key, secret), SecretStatus::Ok);
    EXPECT_EQ(secret, password);
    // As the credential manager holds it: a generic credential, the secret in UTF-16.
    PCREDENTIALW stored = nullptr;
    ASSERT_TRUE(CredReadW((L"KorvelinTests/" + wideFromAnsi(key)).c_str(), CRED_TYPE_GENERIC, 0, &stored));
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(stored->CredentialBlob),
                           stored->CredentialBlobSize / sizeof(wchar_t)),
              wideFromAnsi(password));
    CredFree(stored);

    ASSERT_EQ(store.write(key, ""), SecretStatus::Ok); // replaced, an empty one included
    EXPECT_EQ(store.read(key, secret), SecretStatus::Ok);
    EXPECT_EQ(secret, "");
    EXPECT_EQ(store.remove(key), SecretStatus::Ok);
    EXPECT_EQ(store.read(key, secret), SecretStatus::NotFound);
    EXPECT_EQ(store.remove(key), SecretStatus::Ok); // nothing there: still success
}

} // namespace
} // namespace korvelin::win32
