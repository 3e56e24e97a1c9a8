#include "platform/qt/pictures.h"

#include <png.h>

#include <QFile>
#include <QImage>
#include <QSysInfo>

// A resource file in a static library is registered by hand, outside any namespace.
static void registerPictures() { Q_INIT_RESOURCE(pictures); }

namespace korvelin {
namespace {

QString resourcePath(const std::string& name) {
    static const bool registered = (registerPictures(), true);
    (void)registered;
    return QStringLiteral(":/pictures/") + QString::fromStdString(name).toUpper() + QStringLiteral(".png");
}

} // namespace

// Every picture is a PNG in the resources, decoded here with libpng: Qt's image reader would
// first load every image plugin installed to ask each whether it reads PNG, and so make the
// program's start-up slower and bigger for formats it never uses.
QPixmap pictureNamed(const std::string& name) {
    if (name.empty()) return {};
    QFile file(resourcePath(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = file.readAll();
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.constData(), static_cast<std::size_t>(data.size()))) return {};
    // ARGB32 is held as B, G, R, A bytes on a little-endian machine.
    png.format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage image(static_cast<int>(png.width), static_cast<int>(png.height), QImage::Format_ARGB32);
    if (image.isNull() ||
        !png_image_finish_read(&png, nullptr, image.bits(), static_cast<png_int_32>(image.bytesPerLine()), nullptr)) {
        png_image_free(&png);
        return {};
    }
    return QPixmap::fromImage(std::move(image));
}

QIcon iconNamed(const std::string& name) {
    if (name.empty()) return {};
    return QIcon(pictureNamed(name));
}

QIcon windowIcon() {
    QIcon icon(pictureNamed("KORVELIN"));
    icon.addPixmap(pictureNamed("KORVELIN16"));
    return icon;
}

} // namespace korvelin
