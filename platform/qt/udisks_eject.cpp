/*
 * Asks UDisks2 over D-Bus to eject the drive that holds a device node. The path is resolved to a
 * block object, whose Drive property names the drive; any mounted filesystem on the block is
 * unmounted first, then Drive.Eject is called. The result is nullopt when there is no bus, or the
 * device or its drive cannot be found. It is false when the unmount or eject is refused, and true
 * on an eject reply. Every call blocks for up to kCallTimeoutMs.
 */
#include "platform/qt/udisks_eject.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>

namespace korvelin {
namespace {

const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kManagerPath = QStringLiteral("/org/freedesktop/UDisks2/Manager");
const QString kManager = QStringLiteral("org.freedesktop.UDisks2.Manager");
const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// Unmounting a busy disc and spinning a drive down can take a while; the ioctls allow 10 s.
constexpr int kCallTimeoutMs = 10000;

// Each call goes to the UDisks2 service and blocks until a reply or the timeout; a failure comes
// back as an error message, which callers tell apart by its type.
QDBusMessage call(const QDBusConnection& bus, const QString& path, const QString& interface, const QString& method,
                  const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, kCallTimeoutMs);
}

// Reads one property through org.freedesktop.DBus.Properties.Get, whose reply wraps the value in a
// variant; any failure gives an empty QVariant.
QVariant property(const QDBusConnection& bus, const QString& path, const QString& interface, const QString& name) {
    const QDBusMessage reply = call(bus, path, kProperties, QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// The object paths of an "ao" reply.
QList<QDBusObjectPath> objectPaths(const QVariant& value) {
    QList<QDBusObjectPath> paths;
    // An "ao" value arrives still marshalled as a QDBusArgument; any other value leaves the list
    // empty.
    if (value.canConvert<QDBusArgument>()) value.value<QDBusArgument>() >> paths;
    return paths;
}

// Whether an "aay" mount point list holds anything.
bool anyMountPoint(const QVariant& value) {
    // The list may arrive already demarshalled or as a QDBusArgument. Anything else, such as the
    // empty QVariant from a block without a Filesystem interface, counts as not mounted.
    if (value.metaType() == QMetaType::fromType<QByteArrayList>()) return !value.value<QByteArrayList>().isEmpty();
    if (value.metaType() != QMetaType::fromType<QDBusArgument>()) return false;
    QByteArrayList points;
    value.value<QDBusArgument>() >> points;
    return !points.isEmpty();
}

} // namespace

std::optional<bool> UDisksEject::eject(const std::filesystem::path& device) const {
    // bus_ when it is set, otherwise the system bus.
    const QDBusConnection bus = bus_ ? *bus_ : QDBusConnection::systemBus();
    if (!bus.isConnected()) return std::nullopt;
    QVariantMap spec;
    spec.insert(QStringLiteral("path"), QString::fromStdString(device.string()));
    // ResolveDevice takes a spec keyed "path" and an empty options map, and answers with the
    // matching block objects.
    const QDBusMessage resolved = call(bus, kManagerPath, kManager, QStringLiteral("ResolveDevice"), {spec, QVariantMap()});
    if (resolved.type() != QDBusMessage::ReplyMessage || resolved.arguments().isEmpty()) return std::nullopt;
    const QList<QDBusObjectPath> blocks = objectPaths(resolved.arguments().first());
    if (blocks.isEmpty()) return std::nullopt;
    const QString block = blocks.first().path();
    const QString drive = property(bus, block, kBlock, QStringLiteral("Drive")).value<QDBusObjectPath>().path();
    // An empty path or "/" means the block has no drive, so there is nothing to eject.
    if (drive.isEmpty() || drive == QLatin1String("/")) return std::nullopt;

    // A disc the desktop mounted must be let go before its drive will eject.
    if (anyMountPoint(property(bus, block, kFilesystem, QStringLiteral("MountPoints")))) {
        const QDBusMessage unmounted = call(bus, block, kFilesystem, QStringLiteral("Unmount"), {QVariantMap()});
        // A refused unmount is a definite false, as is a refused eject below; nullopt is kept for
        // a device that could not be resolved.
        if (unmounted.type() != QDBusMessage::ReplyMessage) return false;
    }
    return call(bus, drive, kDrive, QStringLiteral("Eject"), {QVariantMap()}).type() == QDBusMessage::ReplyMessage;
}

} // namespace korvelin
