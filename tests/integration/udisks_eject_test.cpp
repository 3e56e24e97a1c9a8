// "Вкл. Модем" on a desktop that mounted the stick's CD: UDisks2 unmounts and ejects it. The
// service here is a stand-in for UDisks2 on a private bus, answering from its own thread as
// the real daemon answers from its process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QProcess>
#include <QThread>
#include <cstdlib>

#include "platform/linux/linux_drives.h"
#include "platform/qt/udisks_eject.h"
#include "tests/integration/temp_tree.h"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using test_support::TempTree;
using ::testing::ElementsAreArray;

// Registered below with SubPath, so calls on the block and drive paths beneath this root all reach
// the same handleMessage.
const QString kRoot = QStringLiteral("/org/freedesktop/UDisks2");
// ResolveDevice answers with this path; its second-to-last element, "block_devices", is how the
// recorded steps name calls on it.
const QString kBlockPath = kRoot + QStringLiteral("/block_devices/sr0");
// Given as the block's Drive property, so the client's Eject lands here and is recorded as "drives
// Drive.Eject".
const QString kDrivePath = kRoot + QStringLiteral("/drives/ZTE_MMC_Storage_P671A2");

// The parts of UDisks2 an eject touches: the manager's ResolveDevice, the block's Drive and
// its filesystem's MountPoints, Filesystem.Unmount and Drive.Eject. It records the steps.
class FakeUDisks : public QDBusVirtualObject {
public:
    // ResolveDevice finds the block only when the spec's "path" equals this text; the test sets it
    // to the temporary device's full path for the cases that should be known.
    QString knownDevice;
    // Decides whether MountPoints holds one entry or none; with none, the expected steps have no
    // Unmount.
    bool mounted = true;
    // Either refusal answers with a UDisks2 not-authorized error instead of an empty reply; the
    // call is still recorded before the refusal.
    bool refuseUnmount = false;
    bool refuseEject = false;

    // Registered before any reply is built, so Qt D-Bus can marshal the QByteArrayList placed in
    // the MountPoints value.
    FakeUDisks() { qDBusRegisterMetaType<QByteArrayList>(); } // UDisks2's "aay" mount points

    // Returns a copy under the lock, because handleMessage appends from the service thread while
    // the test reads from its own.
    QStringList steps() {
        QMutexLocker lock(&mutex_);
        return steps_;
    }

    QString introspect(const QString&) const override { return {}; }

    // Every answer goes out through bus.send, and its result is returned; calls that are neither
    // the lookup nor a property read are recorded, then answered as a success or a refusal.
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        // Keys the call by the interface's last dotted segment plus the member:
        // org.freedesktop.UDisks2.Filesystem with Unmount gives "Filesystem.Unmount",
        // org.freedesktop.DBus.Properties with Get gives "Properties.Get".
        const QString call = m.interface().section(QLatin1Char('.'), -1) + QLatin1Char('.') + m.member();
        if (call == QLatin1String("Manager.ResolveDevice")) {
            // The first argument is the a{sv} device spec, arriving as a QDBusArgument that
            // qdbus_cast unpacks into a map.
            const QVariantMap spec = qdbus_cast<QVariantMap>(m.arguments().at(0));
            QList<QDBusObjectPath> found;
            // An unmatched path leaves the list empty, which is how an unknown device is answered.
            if (spec.value(QStringLiteral("path")).toString() == knownDevice) found << QDBusObjectPath(kBlockPath);
            return bus.send(m.createReply(QVariant::fromValue(found)));
        }
        if (call == QLatin1String("Properties.Get")) {
            // Get takes the interface name, then the property name; only the name is looked at, so
            // Drive and MountPoints are answered on whichever object is asked.
            const QString name = m.arguments().at(1).toString();
            QVariant value;
            if (name == QLatin1String("Drive")) value = QVariant::fromValue(QDBusObjectPath(kDrivePath));
            // The mount point keeps its trailing NUL: 20 characters plus the terminator give the
            // length 21.
            if (name == QLatin1String("MountPoints"))
                value = QVariant::fromValue(mounted ? QByteArrayList{QByteArray("/media/user/ZTEMODEM\0", 21)} : QByteArrayList{});
            // Get returns a variant, hence the QDBusVariant around the value.
            return bus.send(m.createReply(QVariant::fromValue(QDBusVariant(value))));
        }
        // Unmount on .../block_devices/sr0 is recorded as "block_devices Filesystem.Unmount".
        record(m.path().section(QLatin1Char('/'), -2, -2) + QLatin1Char(' ') + call);
        const bool refused = (call == QLatin1String("Filesystem.Unmount") && refuseUnmount) ||
                             (call == QLatin1String("Drive.Eject") && refuseEject);
        if (refused)
            return bus.send(m.createErrorReply(QStringLiteral("org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain"),
                                               QStringLiteral("Not authorized")));
        return bus.send(m.createReply());
    }

private:
    void record(const QString& step) {
        QMutexLocker lock(&mutex_);
        steps_ << step;
    }
    // Guards steps_ only; the configuration fields are all set before the service thread starts.
    QMutex mutex_;
    QStringList steps_;
};

// A private bus of its own (dbus-daemon), so that the machine's UDisks2 is never asked.
class PrivateBus {
public:
    // With --print-address=1 the daemon writes its address on stdout, and the first line read is
    // that address; if it does not start or print within 5 s the address stays empty and running()
    // is false.
    PrivateBus() {
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        if (daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(5000))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        // Every connection made through connect() is dropped before the daemon is killed.
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    bool running() const { return !address_.isEmpty(); }
    // Qt hands back the existing connection for a name already in use, so the test numbers the
    // names per case; the name is kept for the destructor.
    QDBusConnection connect(const QString& name) {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

TEST(UDisksEject, UnmountsThenEjectsAndAnyRefusalIsTheDoorsFailure) {
    struct Case {
        const char* name;
        bool service;
        bool known;
        bool mounted;
        bool refuseUnmount;
        bool refuseEject;
        bool opened;
        QStringList steps;
    };
    const Case cases[] = {
        {"mounted by the desktop", true, true, true, false, false, true,
         {"block_devices Filesystem.Unmount", "drives Drive.Eject"}},
        {"not mounted", true, true, false, false, false, true, {"drives Drive.Eject"}},
        {"the unmount refused", true, true, true, true, false, false, {"block_devices Filesystem.Unmount"}},
        {"the eject refused", true, true, true, false, true, false,
         {"block_devices Filesystem.Unmount", "drives Drive.Eject"}},
        // The ioctls then, which fail on a device that is no CD drive.
        {"a device UDisks2 does not know", true, false, true, false, false, false, {}},
        {"no UDisks2 on the bus", false, true, true, false, false, false, {}},
    };
    // On CI (CI set in the environment) a missing daemon is a failure; elsewhere the test is
    // skipped.
    PrivateBus bus;
    if (!bus.running()) {
        if (std::getenv("CI")) FAIL() << "dbus-daemon is not installed";
        GTEST_SKIP() << "dbus-daemon is needed (scripts/install-deps.sh)";
    }
    TempTree tree;
    // An empty regular file; its full path is what the client sends to ResolveDevice.
    const fs::path device = tree / "sr0"; // no drive behind it: only UDisks2 can eject it
    TempTree::write(device, "");

    // Numbers each case's service and client connections so that no case reuses an earlier case's
    // connection.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QThread serviceThread;
        FakeUDisks udisks;
        udisks.knownDevice = c.known ? QString::fromStdString(device.string()) : QString();
        udisks.mounted = c.mounted;
        udisks.refuseUnmount = c.refuseUnmount;
        udisks.refuseEject = c.refuseEject;
        // Connected in every case, but only cases with a service register the object and claim the
        // name, so in "no UDisks2 on the bus" the client finds no one.
        QDBusConnection service = bus.connect(QStringLiteral("service%1").arg(n));
        if (c.service) {
            ASSERT_TRUE(service.registerVirtualObject(kRoot, &udisks, QDBusConnection::SubPath));
            ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.UDisks2")));
        }
        // Calls reach it in its own thread while the client below blocks on its reply.
        udisks.moveToThread(&serviceThread);
        // Started before openDoor so that the client's blocking call has a running thread to
        // answer it.
        serviceThread.start();

        // The eject callback owns a UDisksEject on its own client connection, separate from the
        // service's connection.
        LinuxDrives drives({.devices = {device}}, [eject = UDisksEject(bus.connect(QStringLiteral("client%1").arg(n)))](
                                                      const fs::path& d) { return eject.eject(d); });
        // Expected true only in the two cases where the device is known and nothing is refused.
        EXPECT_EQ(drives.openDoor("D:"), c.opened);
        // Compared as joined strings so that a failure prints both step lists whole.
        EXPECT_EQ(udisks.steps().join(QStringLiteral("; ")).toStdString(), c.steps.join(QStringLiteral("; ")).toStdString());

        // Released before the next case, whose new service connection claims the same well-known
        // name.
        service.unregisterService(QStringLiteral("org.freedesktop.UDisks2"));
        service.unregisterObject(kRoot, QDBusConnection::UnregisterTree);
        // The thread is stopped and joined before the iteration ends and destroys udisks and then
        // the thread.
        serviceThread.quit();
        serviceThread.wait();
        ++n;
    }
}

} // namespace
} // namespace korvelin
