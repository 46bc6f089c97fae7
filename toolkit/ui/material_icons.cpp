/*
 * Provides the Material Icons font families and maps icon names to their glyphs. Each font and the
 * name-to-code-point table are loaded from resources once, on first use, through function-local
 * statics. A missing resource is logged and replaced by a fallback family name or an empty table;
 * with an empty table, glyph() returns empty strings.
 */
#include "ui/material_icons.h"

#include "diagnostics/diagnostics.h"

#include <QFile>
#include <QFontDatabase>
#include <QRegularExpression>

namespace {
const char *const kFontPath = ":/vantorel/ui/MaterialIcons-Regular.ttf";
const char *const kOutlinedFontPath = ":/vantorel/ui/MaterialIconsOutlined-Regular.woff";
const char *const kCodepointsPath = ":/vantorel/ui/material_icons_codepoints.scss";
}  // namespace

MaterialIcons::MaterialIcons(QObject *parent) : QObject(parent) {}

namespace {
QString loadFamily(const char *path, const QString &fallback)
{
    // A failed registration yields an id whose family list is empty, so every failure takes the
    // fallback path below.
    const int id = QFontDatabase::addApplicationFont(QLatin1String(path));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        diagnostics::log(lcUi(), QStringLiteral("MaterialIcons: icon font not available: ") + QLatin1String(path));
        return fallback;
    }
    return families.first();
}
}  // namespace

QString MaterialIcons::family()
{
    // The static registers the font only on the first call; later calls return the stored name.
    static const QString name = loadFamily(kFontPath, QStringLiteral("Material Icons"));
    return name;
}

QString MaterialIcons::outlinedFamily()
{
    static const QString name = loadFamily(kOutlinedFontPath, QStringLiteral("Material Icons Outlined"));
    return name;
}

const QHash<QString, char32_t> &MaterialIcons::codepoints()
{
    static const QHash<QString, char32_t> map = [] {
        QHash<QString, char32_t> out;
        QFile file{QString::fromLatin1(kCodepointsPath)};
        if (!file.open(QIODevice::ReadOnly)) {
            diagnostics::log(lcUi(), QStringLiteral("MaterialIcons: code point table not available"));
            return out;
        }
        // Lines of the form:  "name": e145,
        static const QRegularExpression line(QStringLiteral("\"([a-z0-9_]+)\"\\s*:\\s*([0-9a-fA-F]{4,6})"));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = line.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            // A name listed twice keeps its last code point, because insert replaces the existing
            // value.
            out.insert(m.captured(1), char32_t(m.captured(2).toUInt(nullptr, 16)));
        }
        return out;
    }();
    return map;
}

QString MaterialIcons::glyph(const QString &name)
{
    const auto it = codepoints().constFind(name);
    if (it == codepoints().constEnd()) {
        // An empty name counts as no icon and is not logged.
        if (!name.isEmpty())
            diagnostics::log(lcUi(), QStringLiteral("MaterialIcons: unknown icon ") + name);
        return {};
    }
    const char32_t cp = *it;
    // fromUcs4 writes code points above U+FFFF as a surrogate pair.
    return QString::fromUcs4(&cp, 1);
}

bool MaterialIcons::has(const QString &name) { return codepoints().contains(name); }
