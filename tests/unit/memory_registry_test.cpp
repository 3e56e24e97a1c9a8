/*
 * Exercises sim::SimRegistry, an in-memory registry, through the same key handles and helpers the
 * application uses: writeTextValue, readTextValue, subkeyNames and eraseKeyTree. The tests fix
 * that a handle keeps the rights it was opened with and that names ignore case. A refused subtree
 * blocks writes, even through handles opened earlier. Subkeys list in one case-blind order. A view
 * mounted into the tree reads like stored keys, while writes made there land in storage beside it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/dispatch.h"
#include "app/registry_access.h"
#include "platform/sim/sim_registry.h"

namespace korvelin {
namespace {

using ::testing::ElementsAre;

constexpr auto kMachine = RegistryRoot::LocalMachine;
constexpr auto kUser = RegistryRoot::CurrentUser;

TEST(MemoryRegistry, KeysAreOpenedWithTheirRights) {
    sim::SimRegistry r;
    // Without the create flag a missing key is not made: the open returns a null handle.
    EXPECT_EQ(r.openKey(kUser, "Software\\Korvelin", kKeyRead, false), nullptr);
    auto created = r.openKey(kUser, "Software\\Korvelin\\StrKey", kKeyAllAccess, true);
    ASSERT_NE(created, nullptr);
    writeTextValue(created.get(), "USSD", "*100#");

    auto readOnly = r.openKey(kUser, "software\\KORVELIN\\strkey", kKeyRead, false); // names ignore case
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(readTextValue(*readOnly, "ussd"), "*100#");
    // The two-byte string holds the text and its terminating NUL; a handle opened with kKeyRead
    // reports AccessDenied rather than Failed.
    EXPECT_EQ(readOnly->setValue("USSD", {RegistryType::Sz, std::string("x\0", 2)}), RegistryStatus::AccessDenied);
    EXPECT_EQ(readTextValue(*readOnly, "Missing"), std::nullopt);

    r.refuseWritesUnder(kUser, "Software\\Korvelin");
    // Once writes are refused under the parent, a read-write open of a key below it yields null,
    // while a read-only open still works.
    EXPECT_EQ(r.openKey(kUser, "Software\\Korvelin\\StrKey", kKeyReadWrite, false), nullptr);
    EXPECT_NE(r.openKey(kUser, "Software\\Korvelin\\StrKey", kKeyRead, false), nullptr);
    // This handle was opened with all access before the refusal, yet its write still fails, and
    // writeTextValue turns the failure into a KorvelinError; the stored text stays "*100#".
    EXPECT_THROW(writeTextValue(created.get(), "USSD", "*102#"), KorvelinError);
    EXPECT_EQ(r.text(kUser, "Software\\Korvelin\\StrKey", "USSD"), "*100#");
}

TEST(MemoryRegistry, SubkeysListInOneOrderAndTreesEraseDeepestFirst) {
    sim::SimRegistry r;
    for (const char* path : {"A\\b", "A\\C\\d", "A\\a0", "A\\B\\e"}) r.putText(kUser, path, "v", "1");
    auto a = r.openKey(kUser, "A", kKeyRead, false);
    // "A\\b" and "A\\B\\e" name one key, so three names come back in case-blind order, and b keeps
    // the spelling it was created with.
    EXPECT_THAT(subkeyNames(*a), ElementsAre("a0", "b", "C"));
    EXPECT_EQ(r.deleteKey(kUser, "A\\C"), RegistryStatus::AccessDenied); // it still has a subkey

    // eraseKeyTree has to remove children before their parents, since deleteKey refuses a key that
    // still has subkeys.
    eraseKeyTree(r, kUser, "A");
    EXPECT_FALSE(r.hasKey(kUser, "A"));
    RegistryValue v;
    EXPECT_EQ(a->queryValue("v", v), RegistryStatus::Failed); // a handle to a deleted key
    eraseKeyTree(r, kUser, "A");                              // nothing there: silent
}

// A view synthesised from the hardware, mounted where the device classes live.
struct PortsView : RegistryView {
    // Paths are relative to the mount point: the empty path is the mounted key itself, and its
    // only subkey is 0000.
    bool keyExists(const std::string& path) const override { return path.empty() || path == "0000"; }
    std::vector<std::string> subkeyNames(const std::string& path) const override {
        return path.empty() ? std::vector<std::string>{"0000"} : std::vector<std::string>{};
    }
    // Returning false for every other name lets a value written at this path be read back from
    // storage, as UserInit shows below.
    bool value(const std::string& path, const std::string& name, RegistryValue& v) const override {
        if (path != "0000" || name != "DriverDesc") return false;
        // 25 visible characters plus the NUL terminator make 26 bytes; readTextValue gives the
        // text without the NUL.
        v = {RegistryType::Sz, std::string("ZTE Proprietary USB Modem\0", 26)};
        return true;
    }
};

TEST(MemoryRegistry, AMountedViewReadsAsStoredAndKeepsWhatIsWrittenThere) {
    sim::SimRegistry r;
    const std::string classes = "SYSTEM\\CurrentControlSet\\Control\\Class";
    r.mount(kMachine, classes + "\\{4D36E96D-E325-11CE-BFC1-08002BE10318}", std::make_shared<PortsView>());
    r.putText(kMachine, classes + "\\{4D36E978-E325-11CE-BFC1-08002BE10318}", "Class", "Ports");

    auto classKey = r.openKey(kMachine, classes, kKeyRead, false);
    ASSERT_NE(classKey, nullptr);
    // The mounted key and the stored sibling appear together in the parent's listing, in sorted
    // order.
    EXPECT_THAT(subkeyNames(*classKey),
                ElementsAre("{4D36E96D-E325-11CE-BFC1-08002BE10318}", "{4D36E978-E325-11CE-BFC1-08002BE10318}"));

    // A read-write open succeeds on a key that exists only in the view.
    auto modem = r.openKey(kMachine, classes + "\\{4D36E96D-E325-11CE-BFC1-08002BE10318}\\0000", kKeyReadWrite, false);
    ASSERT_NE(modem, nullptr);
    EXPECT_EQ(readTextValue(*modem, "DriverDesc"), "ZTE Proprietary USB Modem");
    writeTextValue(modem.get(), "UserInit", "AT+CGDCONT=1,\"IP\",\"internet\"");
    EXPECT_EQ(readTextValue(*modem, "UserInit"), "AT+CGDCONT=1,\"IP\",\"internet\"");
    EXPECT_EQ(r.text(kMachine, classes + "\\{4D36E96D-E325-11CE-BFC1-08002BE10318}\\0000", "UserInit"),
              "AT+CGDCONT=1,\"IP\",\"internet\"");
    EXPECT_EQ(modem->deleteValue("DriverDesc"), RegistryStatus::AccessDenied); // the view is never changed
}

} // namespace
} // namespace korvelin
