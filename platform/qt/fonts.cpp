#include "platform/qt/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace korvelin {
namespace {

QStringList candidates(const QString& family) {
    if (family == "Tahoma") return {"Tahoma", "DejaVu Sans Condensed", "Liberation Sans Narrow", "DejaVu Sans"};
    if (family == "Verdana") return {"Verdana", "DejaVu Sans", "Bitstream Vera Sans"};
    if (family == "Arial") return {"Arial", "Liberation Sans", "Arimo", "DejaVu Sans"};
    return {family};
}

} // namespace

QFont designFont(const char* family, int pixelHeight, bool bold) {
    QFont font;
    font.setStyleHint(QFont::SansSerif);
    const QStringList installed = QFontDatabase::families();
    for (const QString& candidate : candidates(QString::fromLatin1(family))) {
        if (!installed.contains(candidate, Qt::CaseInsensitive)) continue;
        font.setFamily(candidate);
        break;
    }
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

} // namespace korvelin
