#include "platform/qt/pictures.h"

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

QPixmap pictureNamed(const std::string& name) {
    if (name.empty()) return {};
    return QPixmap(resourcePath(name));
}

QIcon iconNamed(const std::string& name) {
    if (name.empty()) return {};
    return QIcon(resourcePath(name));
}

QIcon windowIcon() {
    QIcon icon(resourcePath("KORVELIN"));
    icon.addFile(resourcePath("KORVELIN16"));
    return icon;
}

} // namespace korvelin
