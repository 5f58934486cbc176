/*
 * Maps the Windows font names the forms were drawn with to installed families through Qt's global
 * substitution table, and builds fonts at pixel sizes for forms and labels. formFont and
 * setFontPixelSize only name a family and a size; Qt applies the substitution when it matches the
 * font.
 */
#include "platform/ui/fonts.h"

#include "platform/ui/text.h"

#include <QStringList>
#include <QWidget>

namespace platform::ui {

void installFontSubstitutions() {
    struct Mapping {
        const char* windowsName;
        const char* installed;
    };
    // Metric-compatible where fonts-liberation has a match; "MS Sans Serif"
    // (a bitmap font) has none, and Liberation Sans is the closest in width.
    static const Mapping kMappings[] = {
        {"Arial", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
        {"Microsoft Sans Serif", "Liberation Sans"},
        {"Tahoma", "Liberation Sans"},
        {"Verdana", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
    };
    for (const auto& m : kMappings) {
        const QString from = QString::fromLatin1(m.windowsName);
        // Checking first keeps repeated calls from adding the same substitute again, so each name
        // keeps one entry for each installed family.
        if (!QFont::substitutes(from).contains(QString::fromLatin1(m.installed)))
            QFont::insertSubstitution(from, QString::fromLatin1(m.installed));
    }
}

QFont formFont(const std::string& family, int pixelSize, bool bold) {
    QFont font(toQString(family));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void setFontPixelSize(QWidget& widget, int pixelSize) {
    // Zero and negative sizes leave the widget's font unchanged.
    if (pixelSize <= 0) return;
    QFont font = widget.font();
    font.setPixelSize(pixelSize);
    widget.setFont(font);
}

}  // namespace platform::ui
