#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

// One text style of a theme.
struct UiTextStyle {
    int pixelSize = 14;
    int weight = 400;  // CSS-style weight, 100..900
    QColor color;
    qreal letterSpacing = 0;
    bool operator==(const UiTextStyle &) const = default;
};

// Every colour, size and style the component kit reads. Built by a design kit; plain data.
struct UiThemeData {
    QString name;
    bool dark = false;
    bool material3 = true;
    QString fontFamily = QStringLiteral("Roboto");

    // Colour scheme roles.
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor background, onBackground, surface, onSurface, surfaceVariant, onSurfaceVariant;
    // The surface ladder: dim and bright ends, and the containers from lowest to highest.
    QColor surfaceDim, surfaceBright;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;
    QColor outline, outlineVariant, inverseSurface, onInverseSurface, inversePrimary, shadow, scrim;

    // Page and muted text.
    QColor pageBackground;
    QColor mutedText;

    // App bar.
    QColor appBarBackground, appBarForeground;
    int appBarElevation = 0;

    // Cards.
    QColor cardColor, cardBorderColor;
    int cardElevation = 1;
    qreal cardRadius = 12, cardBorderWidth = 0;

    // Dividers.
    QColor dividerColor;
    qreal dividerThickness = 1;

    // Outlined text fields.
    QColor fieldBorderColor, fieldFocusedBorderColor, fieldLabelColor, fieldFocusedLabelColor, fieldTextColor,
        fieldErrorColor;
    qreal fieldBorderWidth = 1, fieldFocusedBorderWidth = 2, fieldRadius = 4, fieldLabelGap = 4;
    int fieldLabelWeight = 400;

    // Buttons. The filled button is also the "elevated" one of the older style.
    QColor filledButtonBackground, filledButtonForeground, filledButtonBorderColor;
    qreal filledButtonRadius = 20, filledButtonBorderWidth = 0;
    int filledButtonLabelSize = 14, filledButtonLabelWeight = 500;
    QColor tonalButtonBackground, tonalButtonForeground;
    QColor outlinedButtonForeground, outlinedButtonBorderColor;
    qreal outlinedButtonBorderWidth = 1;
    QColor textButtonForeground;
    int textButtonLabelSize = 14, textButtonLabelWeight = 500;
    qreal buttonRadius = 20;
    QColor disabledForeground, disabledBackground;

    // Floating action button.
    QColor fabBackground, fabForeground;
    qreal fabRadius = 16;

    // Icons, toggles, segments.
    QColor iconColor;
    QColor toggleActive, toggleActiveForeground, toggleInactiveTrack, toggleInactiveBorder;
    QColor segmentSelectedBackground, segmentSelectedForeground, segmentBorderColor;

    // Overlays.
    QColor snackBarBackground, snackBarForeground, snackBarAction;
    QColor tooltipBackground, tooltipForeground;
    QColor dialogBackground, sheetBackground, dragHandleColor;
    qreal dialogRadius = 28, sheetRadius = 28;
    QColor focusRing;

    // Text styles.
    UiTextStyle headlineSmall, titleLarge, titleMedium, titleSmall;
    UiTextStyle bodyLarge, bodyMedium, bodySmall, labelLarge, labelMedium, labelSmall;

    bool operator==(const UiThemeData &) const = default;

    // The kit's own look when no design kit supplied one (a plain light theme).
    static UiThemeData fallback();
    // The same theme for content on a fixed surface colour: text colours that are unreadable
    // on it (contrast below 4.5:1) are replaced by light or dark ones that are readable.
    static UiThemeData onFixedSurface(const UiThemeData &base, const QColor &surface);
};

// WCAG relative luminance and contrast ratio; translucent colours are first laid over `under`.
qreal relativeLuminance(const QColor &color);
QColor composite(const QColor &over, const QColor &under);
qreal contrastRatio(const QColor &foreground, const QColor &background);
// The CIE 1976 colour difference (ΔE*ab, D65) of two opaque sRGB colours; about 2.3 is the
// smallest difference an observer notices side by side (kJustNoticeableDifference).
qreal colorDifference(const QColor &a, const QColor &b);
inline constexpr qreal kJustNoticeableDifference = 2.3;

// The fields of UiThemeData that QML reads, by kind: each list calls X once per field name.
// clang-format off
#define UI_THEME_COLORS(X) \
    X(primary) X(onPrimary) X(primaryContainer) X(onPrimaryContainer) X(secondary) X(onSecondary) \
    X(secondaryContainer) X(onSecondaryContainer) X(tertiary) X(onTertiary) X(tertiaryContainer) \
    X(onTertiaryContainer) X(error) X(onError) X(errorContainer) X(onErrorContainer) X(background) \
    X(onBackground) X(surface) X(onSurface) X(surfaceVariant) X(onSurfaceVariant) X(surfaceDim) \
    X(surfaceBright) X(surfaceContainerLowest) X(surfaceContainerLow) X(surfaceContainer) \
    X(surfaceContainerHigh) X(surfaceContainerHighest) X(outline) X(outlineVariant) X(inverseSurface) X(onInverseSurface) \
    X(inversePrimary) X(shadow) X(scrim) X(pageBackground) X(mutedText) X(appBarBackground) \
    X(appBarForeground) X(cardColor) X(cardBorderColor) X(dividerColor) X(fieldBorderColor) \
    X(fieldFocusedBorderColor) X(fieldLabelColor) X(fieldFocusedLabelColor) X(fieldTextColor) \
    X(fieldErrorColor) X(filledButtonBackground) X(filledButtonForeground) X(filledButtonBorderColor) \
    X(tonalButtonBackground) X(tonalButtonForeground) X(outlinedButtonForeground) X(outlinedButtonBorderColor) \
    X(textButtonForeground) X(disabledForeground) X(disabledBackground) X(fabBackground) X(fabForeground) \
    X(iconColor) X(toggleActive) X(toggleActiveForeground) X(toggleInactiveTrack) X(toggleInactiveBorder) \
    X(segmentSelectedBackground) X(segmentSelectedForeground) X(segmentBorderColor) X(snackBarBackground) \
    X(snackBarForeground) X(snackBarAction) X(tooltipBackground) X(tooltipForeground) X(dialogBackground) \
    X(sheetBackground) X(dragHandleColor) X(focusRing)
#define UI_THEME_REALS(X) \
    X(cardRadius) X(cardBorderWidth) X(dividerThickness) X(fieldBorderWidth) X(fieldFocusedBorderWidth) \
    X(fieldRadius) X(fieldLabelGap) X(filledButtonRadius) X(filledButtonBorderWidth) \
    X(outlinedButtonBorderWidth) X(buttonRadius) X(fabRadius) X(dialogRadius) X(sheetRadius)
#define UI_THEME_INTS(X) \
    X(appBarElevation) X(cardElevation) X(fieldLabelWeight) X(filledButtonLabelSize) \
    X(filledButtonLabelWeight) X(textButtonLabelSize) X(textButtonLabelWeight)
#define UI_THEME_TEXT_STYLES(X) \
    X(headlineSmall) X(titleLarge) X(titleMedium) X(titleSmall) X(bodyLarge) X(bodyMedium) X(bodySmall) \
    X(labelLarge) X(labelMedium) X(labelSmall)
// clang-format on

// One constant property of UiTheme and its getter; a text style gives a font (built once) and
// its colour, `<style>Color`.
#define UI_THEME_PROPERTY(type, field)                                                                                 \
    Q_PROPERTY(type field READ field CONSTANT)                                                                         \
public:                                                                                                                \
    type field() const { return m_data.field; }
#define UI_THEME_COLOR_PROPERTY(field) UI_THEME_PROPERTY(QColor, field)
#define UI_THEME_REAL_PROPERTY(field) UI_THEME_PROPERTY(qreal, field)
#define UI_THEME_INT_PROPERTY(field) UI_THEME_PROPERTY(int, field)
#define UI_THEME_TEXT_STYLE_PROPERTY(style)                                                                            \
    Q_PROPERTY(QFont style READ style CONSTANT)                                                                        \
    Q_PROPERTY(QColor style##Color READ style##Color CONSTANT)                                                         \
public:                                                                                                                \
    QFont style() const { return m_##style##Font; }                                                                    \
    QColor style##Color() const { return m_data.style.color; }                                                         \
                                                                                                                       \
private:                                                                                                               \
    const QFont m_##style##Font = fontOf(m_data, m_data.style);

// A theme as QML sees it (`UiTheme`): every field of UiThemeData as a typed constant property
// (text styles as a font, e.g. `titleLarge`, plus `titleLargeColor`), so qmllint checks every
// read. A theme never changes; a new look is a new object in `Theme.current`.
class UiTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A theme comes from Theme.current or Theme.of.")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(bool dark READ dark CONSTANT)
    Q_PROPERTY(bool material3 READ material3 CONSTANT)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
public:
    explicit UiTheme(UiThemeData data, QObject *parent = nullptr);
    const UiThemeData &data() const { return m_data; }

    QString name() const { return m_data.name; }
    bool dark() const { return m_data.dark; }
    bool material3() const { return m_data.material3; }
    QString fontFamily() const { return m_data.fontFamily; }

    static QFont fontOf(const UiThemeData &data, const UiTextStyle &style);

private:
    const UiThemeData m_data;

    UI_THEME_COLORS(UI_THEME_COLOR_PROPERTY)
    UI_THEME_REALS(UI_THEME_REAL_PROPERTY)
    UI_THEME_INTS(UI_THEME_INT_PROPERTY)
    UI_THEME_TEXT_STYLES(UI_THEME_TEXT_STYLE_PROPERTY)
};

// A region painted in a fixed colour: the kit's components inside it use the current theme
// adjusted by UiThemeData::onFixedSurface, so their text stays readable.
class ThemeScope : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor surfaceColor READ surfaceColor WRITE setSurfaceColor NOTIFY surfaceColorChanged)
public:
    explicit ThemeScope(QQuickItem *parent = nullptr);
    QColor surfaceColor() const { return m_surface; }
    void setSurfaceColor(const QColor &color);

    // The theme for content in this scope, derived from `base` (cached, one object per pair).
    UiTheme *themeFor(UiTheme *base) const;

signals:
    void surfaceColorChanged();

private:
    QColor m_surface;
};

// The current theme of a QML engine (QML: `Theme.current`). `Theme.of(item, Theme.current)`
// gives the theme for an item: the current one, adjusted by the nearest enclosing ThemeScope.
class ThemeHolder : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(UiTheme *current READ current WRITE setCurrent NOTIFY currentChanged)
public:
    explicit ThemeHolder(QObject *parent = nullptr);

    UiTheme *current() const;
    void setCurrent(UiTheme *theme);

    Q_INVOKABLE UiTheme *of(QObject *item, UiTheme *base) const;

    // The kit's fallback theme object (process-wide, never deleted).
    static UiTheme *fallbackTheme();

signals:
    void currentChanged();

private:
    QPointer<UiTheme> m_current;
};
