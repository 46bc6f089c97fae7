/*
 * Measures colours (WCAG luminance and contrast, alpha compositing, CIE Lab difference) and builds
 * themes from them: the kit's fallback and variants for content on a fixed surface colour.
 * ThemeHolder keeps the current theme and falls back to a single process-wide object when none is
 * set. ThemeHolder::of walks up an item's visual parents to the nearest ThemeScope, which returns
 * a derived theme from a process-wide cache keyed by base theme and surface colour. Every theme
 * handed to QML gets C++ ownership so the JavaScript collector never deletes it.
 */
#include "ui/ui_theme.h"

#include "ui/ui_component_style.h"

#include <QtMath>

#include <array>
#include <cmath>

#include <iterator>
#include <map>
#include <utility>

namespace {

qreal channel(qreal c) { return c <= 0.04045 ? c / 12.92 : qPow((c + 0.055) / 1.055, 2.4); }

// The readable replacement for a text colour on `surface`.
QColor readable(const QColor &current, const QColor &surface, const QColor &light, const QColor &darkColor)
{
    if (contrastRatio(current, surface) >= 4.5)
        return current;
    // A surface with luminance below 0.18 gets the light colour; all others get the dark one.
    return relativeLuminance(surface) < 0.18 ? light : darkColor;
}

}  // namespace

qreal relativeLuminance(const QColor &color)
{
    const QColor c = color.toRgb();
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QColor composite(const QColor &over, const QColor &under)
{
    const qreal a = over.alphaF();
    // An opaque colour returns unchanged. Otherwise each channel is blended by over's alpha and
    // the result is opaque; for example, black at 0.5 over white gives 0.5 in each channel. The
    // under colour's own alpha is not used.
    if (a >= 1.0)
        return over;
    const QColor o = over.toRgb(), u = under.toRgb();
    return QColor::fromRgbF(float(o.redF() * a + u.redF() * (1 - a)), float(o.greenF() * a + u.greenF() * (1 - a)),
                            float(o.blueF() * a + u.blueF() * (1 - a)));
}

namespace {
// CIE L*a*b* of an sRGB colour, D65 white.
std::array<qreal, 3> lab(const QColor &color)
{
    const QColor c = color.toRgb();
    const qreal r = channel(c.redF()), g = channel(c.greenF()), b = channel(c.blueF());
    // Converts linear RGB to XYZ. X and Z are divided by the D65 white, so white maps to about 1
    // on every axis. The Y row uses the same weights as relativeLuminance.
    const qreal xyz[3] = {(0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047, 0.2126 * r + 0.7152 * g + 0.0722 * b,
                          (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883};
    qreal f[3];
    for (int i = 0; i < 3; ++i) {
        constexpr qreal e = 216.0 / 24389.0, k = 24389.0 / 27.0;
        // The linear branch below e keeps f continuous near black, where a cube root would be too
        // steep.
        f[i] = xyz[i] > e ? std::cbrt(xyz[i]) : (k * xyz[i] + 16) / 116;
    }
    return {116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2])};
}
}  // namespace

qreal colorDifference(const QColor &a, const QColor &b)
{
    const auto p = lab(a), q = lab(b);
    // Euclidean distance in Lab; for example, black against white gives about 100.
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

qreal contrastRatio(const QColor &foreground, const QColor &background)
{
    // The background is first laid over white, and the foreground over that result. The ratio runs
    // from 1 for equal colours to 21 for black on white: 1.05 / 0.05.
    const QColor bg = composite(background, QColor(Qt::white));
    const qreal a = relativeLuminance(composite(foreground, bg));
    const qreal b = relativeLuminance(bg);
    return (qMax(a, b) + 0.05) / (qMin(a, b) + 0.05);
}

UiThemeData UiThemeData::fallback()
{
    UiThemeData d;
    d.name = QStringLiteral("fallback");
    d.primary = QColor::fromRgba(0xFF1976D2);
    d.onPrimary = Qt::white;
    d.primaryContainer = d.primary;
    d.onPrimaryContainer = d.onPrimary;
    d.secondary = QColor::fromRgba(0xFF1976D2);
    d.onSecondary = Qt::white;
    d.secondaryContainer = QColor::fromRgba(0xFFE3F2FD);
    d.onSecondaryContainer = Qt::black;
    d.tertiary = d.secondary;
    d.onTertiary = d.onSecondary;
    d.tertiaryContainer = d.secondaryContainer;
    d.onTertiaryContainer = d.onSecondaryContainer;
    d.error = QColor::fromRgba(0xFFB00020);
    d.onError = Qt::white;
    d.errorContainer = d.error;
    d.onErrorContainer = d.onError;
    d.background = Qt::white;
    d.onBackground = Qt::black;
    d.surface = Qt::white;
    d.onSurface = Qt::black;
    d.surfaceVariant = d.surface;
    d.onSurfaceVariant = d.onSurface;
    d.surfaceDim = d.surfaceBright = d.surface;
    d.surfaceContainerLowest = d.surfaceContainerLow = d.surfaceContainer = d.surfaceContainerHigh = d.surface;
    d.surfaceContainerHighest = d.surface;
    d.outline = QColor::fromRgba(0xFF757575);
    d.outlineVariant = QColor::fromRgba(0x1F000000);
    d.inverseSurface = QColor::fromRgba(0xFF323232);
    d.onInverseSurface = Qt::white;
    d.inversePrimary = QColor::fromRgba(0xFF90CAF9);
    d.shadow = Qt::black;
    d.scrim = Qt::black;
    // Called last, because it reads the roles assigned above.
    applyComponentStyle(d, UiComponentStyle::material2);
    return d;
}

UiThemeData UiThemeData::onFixedSurface(const UiThemeData &base, const QColor &surface)
{
    UiThemeData d = base;
    // Gives each surface its own name; for example, base "light" on opaque black becomes
    // "light@#ff000000".
    d.name = base.name + QStringLiteral("@") + surface.name(QColor::HexArgb);
    const QColor light(0xFFFFFFFF), lightMuted(0xFFC5CAD8), darkText(0xFF000000), darkMuted(0xFF3A3A3A);
    // Every contrast check below is measured against this colour.
    d.surface = d.background = d.cardColor = d.pageBackground = surface;
    d.onSurface = d.onBackground = readable(base.onSurface, surface, light, darkText);
    d.onSurfaceVariant = readable(base.onSurfaceVariant, surface, lightMuted, darkMuted);
    d.mutedText = readable(base.mutedText, surface, lightMuted, darkMuted);
    d.iconColor = readable(base.iconColor, surface, light, darkText);
    // For accent-coloured text, inversePrimary is used when it reaches 4.5:1 on the surface;
    // otherwise readable picks light or dark.
    for (QColor *c : {&d.primary, &d.outlinedButtonForeground, &d.textButtonForeground, &d.fieldLabelColor,
                      &d.fieldFocusedLabelColor, &d.fieldTextColor}) {
        if (contrastRatio(*c, surface) < 4.5) {
            const QColor alt = contrastRatio(base.inversePrimary, surface) >= 4.5
                                   ? base.inversePrimary
                                   : readable(*c, surface, light, darkText);
            *c = alt;
        }
    }
    d.error = readable(base.error, surface, QColor::fromRgba(0xFFFFB4AB), QColor::fromRgba(0xFFB3261E));
    d.fieldErrorColor =
        readable(base.fieldErrorColor, surface, QColor::fromRgba(0xFFFFB4AB), QColor::fromRgba(0xFFB3261E));
    d.outline = d.outlinedButtonBorderColor = d.fieldBorderColor = d.mutedText;
    // A filled button of (nearly) the surface's colour gets an outline so that it stays visible.
    if (contrastRatio(d.filledButtonBackground, surface) < 1.5) {
        d.filledButtonBorderColor = d.mutedText;
        d.filledButtonBorderWidth = qMax<qreal>(1, d.filledButtonBorderWidth);
    }
    // Keeps mutedText's RGB at a fixed alpha of 64/255 ≈ 0.25.
    d.dividerColor = QColor(d.mutedText.red(), d.mutedText.green(), d.mutedText.blue(), 0x40);
#define UI_THEME_STYLE_OF_D(style) &d.style,
    // The macro expands to pointers to the ten text styles. Only their colours change; sizes and
    // weights stay as in base.
    for (UiTextStyle *s : {UI_THEME_TEXT_STYLES(UI_THEME_STYLE_OF_D)})
        s->color = readable(s->color, surface, light, darkText);
#undef UI_THEME_STYLE_OF_D
    return d;
}

UiTheme::UiTheme(UiThemeData data, QObject *parent) : QObject(parent), m_data(std::move(data)) {}

QFont UiTheme::fontOf(const UiThemeData &data, const UiTextStyle &style)
{
    QFont font(data.fontFamily);
    font.setPixelSize(style.pixelSize);
    // Qt 6's QFont::Weight uses the same 100..900 scale, so the style's weight casts directly.
    font.setWeight(QFont::Weight(style.weight));
    if (style.letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    return font;
}

ThemeScope::ThemeScope(QQuickItem *parent) : QQuickItem(parent) {}

void ThemeScope::setSurfaceColor(const QColor &color)
{
    if (color == m_surface)
        return;
    m_surface = color;
    emit surfaceColorChanged();
}

UiTheme *ThemeScope::themeFor(UiTheme *base) const
{
    // An unset or invalid surface colour adds nothing: the base theme is used as it is.
    if (!base || !m_surface.isValid())
        return base;
    // Derived themes live as long as the process, like the themes they come from.
    static std::map<std::pair<const UiTheme *, QRgb>, UiTheme *> cache;
    // Each new surface colour for a base adds an entry. Entries for earlier colours stay until
    // that base theme is destroyed.
    const auto key = std::make_pair(static_cast<const UiTheme *>(base), m_surface.rgba());
    auto it = cache.find(key);
    if (it == cache.end()) {
        auto *theme = new UiTheme(UiThemeData::onFixedSurface(base->data(), m_surface));
        QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
        // Because theme is the context object, the entry is erased and the derived theme deleted
        // when the base goes away.
        QObject::connect(base, &QObject::destroyed, theme, [key, theme] {
            cache.erase(key);
            theme->deleteLater();
        });
        it = cache.emplace(key, theme).first;
    }
    return it->second;
}

ThemeHolder::ThemeHolder(QObject *parent) : QObject(parent) {}

UiTheme *ThemeHolder::fallbackTheme()
{
    // Built on the first call, once per process, and never deleted.
    static UiTheme *theme = [] {
        auto *t = new UiTheme(UiThemeData::fallback());
        QJSEngine::setObjectOwnership(t, QJSEngine::CppOwnership);
        return t;
    }();
    return theme;
}

// QPointer becomes null when the set theme is destroyed, so current() then returns the fallback.
UiTheme *ThemeHolder::current() const { return m_current ? m_current.data() : fallbackTheme(); }

void ThemeHolder::setCurrent(UiTheme *theme)
{
    // Runs before the equality check, so setting the same theme again still marks it C++ owned.
    if (theme)
        QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    if (m_current == theme)
        return;
    m_current = theme;
    emit currentChanged();
}

UiTheme *ThemeHolder::of(QObject *item, UiTheme *base) const
{
    if (!base)
        base = current();
    auto *quickItem = qobject_cast<QQuickItem *>(item);
    // Starts at the item itself and follows parentItem, so the nearest scope wins. An object that
    // is not a QQuickItem skips the loop and gets the base theme.
    for (QQuickItem *p = quickItem; p; p = p->parentItem()) {
        if (auto *scope = qobject_cast<ThemeScope *>(p))
            return scope->themeFor(base);
    }
    return base;
}
