#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlPropertyMap>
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

// A theme as QML sees it: every field of UiThemeData as a read-only property (text styles as
// a font, e.g. `titleLarge`, plus `titleLargeColor`).
class UiTheme : public QQmlPropertyMap {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit UiTheme(UiThemeData data, QObject *parent = nullptr);
    const UiThemeData &data() const { return m_data; }

    static QFont fontOf(const UiThemeData &data, const UiTextStyle &style);

protected:
    QVariant updateValue(const QString &key, const QVariant &input) override;

private:
    UiThemeData m_data;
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
